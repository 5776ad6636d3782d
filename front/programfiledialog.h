#pragma once
// The open and save dialogs of the program files, which tests answer
// instead of a person.

#include <QString>

#include <functional>

class QWidget;

enum class ProgramFileDialog { Open, Save };

// The chosen file, or an empty text when the dialog was cancelled.
using ProgramFileChooser = std::function<QString(ProgramFileDialog kind, const QString& folder)>;

// Runs the dialog (filter "timing|*.time|all files|*.*"), starting in folder.
QString ChooseProgramFile(QWidget* parent, ProgramFileDialog kind, const QString& folder);

// Replaces the dialogs (tests); an empty chooser restores them.
void SetProgramFileChooser(ProgramFileChooser chooser);
