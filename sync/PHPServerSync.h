#pragma once
// The web upload without its widgets: the login and upload addresses, the
// login, the checks of the session's files and the upload of one session to
// the web server. The frame supplies the log and the credentials it shows.
#include "sync/WebHttp.h"

#include <QString>

#include <functional>

namespace pulvex {

// The addresses used when "PHPServer.ini" names none. Nothing reaches a real
// host by accident; a server is named in the file.
inline constexpr char kDefaultWebServer[] = "http://127.0.0.1";

struct TWebAddresses {
    QString AuthURL;
    QString PostURL;
};

TWebAddresses DefaultWebAddresses();
// appDir + "PHPServer.ini": a non-empty trimmed "AuthURL" or "PostURL" replaces
// the address in `addresses`. A missing file changes nothing; false with the
// reason in `error` when the file exists but cannot be read.
bool ReadPHPServerIni(const QString& appDir, TWebAddresses& addresses, QString* error);

class TPHPServerExchange {
public:
    TPHPServerExchange();
    virtual ~TPHPServerExchange() = default;

    bool Login();
    bool SendObservation();
    // Path := ObservationPath + Name; false (logged) when that file is missing.
    bool CheckObservationFile(const QString& Name, QString& Path);

    virtual void AddLog(const QString& S) = 0;
    virtual void ClearLog() = 0;
    // The e-mail and password as typed.
    virtual QString UserEMail() const = 0;
    virtual QString UserPassword() const = 0;

    QString AuthURL;
    QString PostURL;
    QString UserName;
    QString ObservationPath;
    QString ObservationDate;
    QString ObservationUID;
    QString UserKeyNo;
    QString Patient_Identificator;
    QString Patient_Name;
    std::function<void()> OnBeforeDataSend;
    std::function<void()> OnAfterDataSend;

    TWebHttp IdHTTP1;

protected:
    // The send command without its widgets.
    void SendData();
};

} // namespace pulvex
