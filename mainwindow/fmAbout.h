#pragma once
// The About box: the program's picture, name, version and contact line; a click
// on the text opens the program's site.
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QUrl;

namespace pulvex {

// The program's site, also named in the README.
extern const char* const ProgramSiteAddress;

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    void sLabelFX1Click();

    QLabel* Image1;
    QLabel* sLabelFX1;
    QPushButton* sButton1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Created, shown modally and freed by the About command.
void ShowAboutBox(QWidget* parent);

} // namespace pulvex
