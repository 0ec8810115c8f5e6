#pragma once
// Base of the MIDI engine's components: an owner frees what it owns.
#include <QObject>

#include <functional>

namespace pulvex {

class TMSC_Component : public QObject {
    Q_OBJECT
public:
    explicit TMSC_Component(TMSC_Component* AOwner = nullptr) : QObject(AOwner) {}
};

using TNotifyEvent = std::function<void(QObject* Sender)>;

} // namespace pulvex
