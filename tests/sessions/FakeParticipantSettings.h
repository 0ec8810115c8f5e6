#pragma once
// The participant's record as a plain map; counts the stores.
#include "sessions/TrainingPorts.h"

#include <QMap>
#include <QString>

class FakeParticipantSettings : public pulvex::IParticipantSettings {
public:
    QString GetValue(const QString& name) override { return values.value(name); }
    void SetValue(const QString& name, const QString& value) override { values[name] = value; }
    void Update() override { ++updates; }
    QMap<QString, QString> values;
    int updates = 0;
};
