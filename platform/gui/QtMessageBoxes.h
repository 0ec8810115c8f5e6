#pragma once
#include "platform/core/MessageBoxes.h"

namespace pulvex {

// Message boxes shown with QMessageBox, modal to their owner window.
class QtMessageBoxes : public IMessageBoxes {
public:
    MsgButton Show(const MessageRequest& request) override;
};

} // namespace pulvex
