/*
 * Shows the open or save dialog for program files. If a chooser function has been installed, it
 * answers instead; that chooser is held in a function-local static.
 */
#include "front/programfiledialog.h"

#include <QFileDialog>

namespace {

ProgramFileChooser& Chooser() {
    static ProgramFileChooser chooser;
    return chooser;
}

}  // namespace

QString ChooseProgramFile(QWidget* parent, ProgramFileDialog kind, const QString& folder) {
    // An empty std::function tests false, so clearing the chooser brings the real dialogs back.
    if (Chooser()) return Chooser()(kind, folder);
    const QString filter = QStringLiteral("timing (*.time);;all files (*)");
    if (kind == ProgramFileDialog::Open) return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // The overwrite question is the window's own.
    return QFileDialog::getSaveFileName(parent, QString(), folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void SetProgramFileChooser(ProgramFileChooser chooser) { Chooser() = std::move(chooser); }
