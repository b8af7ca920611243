#pragma once

#include <QString>
#include <QStringList>

namespace olvane::connectors {

// Where the AI clients and our own executables live: the home folder, the XDG folders, PATH and
// the location of our executables. Built from the process for real use, from temp folders in tests.
struct ClientEnvironment {
    QString home;
    QString xdgConfigHome; // raw $XDG_CONFIG_HOME; empty or relative means unset
    QString xdgDataHome;   // raw $XDG_DATA_HOME
    QString xdgDataDirs;   // raw $XDG_DATA_DIRS
    QString path;          // raw $PATH; a null string when unset
    QString executablePath; // our running executable; empty when unknown
    QString installBinDir;  // the install prefix's bin folder

    static ClientEnvironment fromSystem();

    QString homeFile(const QString &relativePath) const;
    QString configHome() const;
    QString configFile(const QString &relativePath) const;

    // PATH contains the text as a case-sensitive substring.
    bool pathContains(const QString &text) const;
    bool executableOnPath(const QString &name) const;
    // A desktop entry named <id>.desktop, or ending in .<id>.desktop (reverse-DNS ids), in one of
    // the XDG application folders; ids compare without letter case.
    bool desktopEntryInstalled(const QStringList &ids) const;

    // The first of the names that is an executable file beside our executable, then in the install
    // prefix's bin folder; our own executable never counts. Empty when none is.
    QString findOwnExecutable(const QStringList &names) const;
    QString executableDir() const;
};

bool isExecutableFile(const QString &path);

} // namespace olvane::connectors
