#include "platform/gui/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pulvex {

MsgButton QtMessageBoxes::Show(const MessageRequest& r)
{
    QWidget* owner = qobject_cast<QWidget*>(r.owner.data());
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(owner);
    switch (r.kind) {
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(r.caption.isEmpty() ? ApplicationTitle() : r.caption);
    box.setText(r.text);
    const std::pair<MsgButton, QMessageBox::StandardButton> map[] = {
        {mbOK, QMessageBox::Ok},       {mbCancel, QMessageBox::Cancel},
        {mbYes, QMessageBox::Yes},     {mbNo, QMessageBox::No},
        {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
        {mbIgnore, QMessageBox::Ignore}, {mbClose, QMessageBox::Close}};
    QMessageBox::StandardButtons buttons;
    for (auto [ours, qt] : map)
        if (r.buttons & ours)
            buttons |= qt;
    if (!buttons)
        buttons = QMessageBox::Ok;
    box.setStandardButtons(buttons);
    const MsgButton def = DefaultAnswer(r);
    for (auto [ours, qt] : map)
        if (ours == def)
            box.setDefaultButton(qt);
    if (r.position)
        box.move(*r.position);
    const int result = box.exec();
    for (auto [ours, qt] : map)
        if (result == qt)
            return ours;
    return (r.buttons & mbCancel) ? mbCancel : (r.buttons & mbNo) ? mbNo : mbOK;
}

} // namespace pulvex
