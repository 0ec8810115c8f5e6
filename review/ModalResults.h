#pragma once
// The modal results the results view's dialogs return (the closing box and
// Escape give the cancel result).

namespace pulvex {

inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 5;

} // namespace pulvex
