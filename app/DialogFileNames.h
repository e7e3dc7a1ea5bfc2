#pragma once
// Names between the file dialogs and the file system. Qt lists a folder in a
// file dialog only by the names that are UTF-8, and turns the bytes of a name
// that it has to show or check into U+FFFD: "\xff.png" and the file whose
// name is the UTF-8 of U+FFFD then read alike. The program holds names with
// their bytes (FileNameBytes.h); what a dialog hands back is resolved to the
// one file the user pointed at, or refused.

#include <QString>

// A dialog's answer as the name of a file, or the reason it is refused.
struct ChosenFile {
    QString name;     // held with its bytes; empty when refused
    QString problem;  // a message for the user; empty when resolved
};

// The file that a dialog's answer `chosen` names. Each step of the path that
// holds U+FFFD is looked up among the real names of its folder: exactly one
// name that Qt shows as that step is taken; none, or more than one, refuses
// the answer with a message that names the files as far as they can be
// shown. Other steps are taken as they stand: a name that Qt listed is
// UTF-8, and a held name that the program proposed keeps its bytes.
ChosenFile ResolveChosenFile(const QString& chosen);

// The folder itself, or the nearest folder above it whose name Qt can carry
// (one without bytes that are not UTF-8): the folder a dialog can open in.
QString FolderForDialog(const QString& folder);

// True when the name is taken: a file, a folder or a symbolic link, even one
// that points nowhere, is there under exactly that name.
bool NameTaken(const QString& name);
