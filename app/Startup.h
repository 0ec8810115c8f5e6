#pragma once
#include <QString>

namespace pulvex {

// Module initialisation in the program's order: language tables, text tree,
// paths. Safe to call more than once. False, after telling the user and with
// nothing initialised, when the program's own folder cannot be known: its
// database, settings, driver and modules would be taken from wherever it was
// started.
bool InitializeModules();
// The same for a program file in `programDir`; empty when unknown.
bool InitializeModules(const QString& programDir);
// Loads Qt's own translations for the interface language (part of the above).
// False when they are not installed; the program then runs with Qt's English.
bool InstallQtTranslations();
// Takes the database folder for this copy of the program. False, after telling
// the user, when another copy works on it: two copies would overwrite each
// other's edits.
bool LockDatabaseFolder();

// The program block: the title, then the windows, each created once and hidden,
// the main window first. The main window fills its lists when first shown.
void CreateApplicationWindows();
// Destroys the windows, then finalises the modules in reverse order.
void FinalizeModules();

} // namespace pulvex
