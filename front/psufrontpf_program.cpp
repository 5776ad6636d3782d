// The program page: the step grid as the view and editor of the program
// table, the Control menu that plays it, and the ".time" program files.

#include "front/psufrontpf.h"

#include "gui/keyfilter.h"
#include "app/numbers.h"
#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "app/psuformat.h"
#include "app/psuutils.h"
#include "front/programcells.h"
#include "front/programfile.h"
#include "front/programfiledialog.h"
#include "front/setpointlogic.h"
#include "comm/psucomf.h"

#include "ui_TPsuFrontpF.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <functional>

namespace {

constexpr std::uint32_t kDoneRowColour = 0x808080;    // rows above the active one
constexpr std::uint32_t kActiveRowColour = 0x008000;  // the active row
// Row count of the starting grid; SetUpProgramPage gives the table this many default steps so that
// the grid and the table agree from the start.
constexpr int kDesignRows = 6;

// Row colours by the active line, and the numeric key filter in the V and A
// editors.
class ProgramGridDelegate : public QStyledItemDelegate {
public:
    // activeLine is called at every paint, so the row colours follow the engine without the
    // delegate storing a row; it returns a 1-based step number.
    ProgramGridDelegate(QObject* parent, std::function<int()> activeLine)
        : QStyledItemDelegate(parent), activeLine_(std::move(activeLine)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base editor is made first; only a QLineEdit in the V or A column gets the float key
        // filter, and any other editor is returned as made.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && (index.column() == kVoltageColumn || index.column() == kCurrentColumn))
            AttachFloatKeyFilter(line);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The Step column keeps its default text colour whatever the active line.
        if (index.column() == kStepColumn) return;
        const int row = index.row() + 1;
        const int active = activeLine_();
        if (row < active) option->palette.setColor(QPalette::Text, ToQColor(kDoneRowColour));
        else if (row == active) option->palette.setColor(QPalette::Text, ToQColor(kActiveRowColour));
    }

private:
    std::function<int()> activeLine_;
};

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString FileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// The grid's cell for a step row and column, made when missing.
QTableWidgetItem* Cell(QTableWidget* grid, int row, int column) {
    // Step rows are 1-based; the grid's model row is one lower.
    QTableWidgetItem* item = grid->item(row - 1, column);
    if (item) return item;
    // Cells are made when first needed, so rows added by setRowCount or insertRow get their flags,
    // background and alignment here when first shown; the grid owns the item after setItem.
    item = new QTableWidgetItem;
    // Step and Runtime cells are read-only: the code numbers the steps and the engine supplies the
    // runtime.
    if (column == kStepColumn || column == kRuntimeColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (column == kStepColumn) item->setBackground(grid->palette().button());
    // Every column from Duration onward is right aligned, and the others are left aligned.
    if (column >= kDurationColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setItem(row - 1, column, item);
    return item;
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = Cell(grid, row, column);
    // Text is written only when it differs, so repeated refreshes leave unchanged cells alone.
    if (item->text() != text) item->setText(text);
}

QString CellText(QTableWidget* grid, int row, int column) {
    // Reads without creating a cell: a cell that was never made reads as an empty string.
    const QTableWidgetItem* item = grid->item(row - 1, column);
    return item ? item->text() : QString();
}

// False when psucomf is null, so a pass then never restarts at the end.
bool RestartAtEndTicked() { return psucomf && psucomf->RestartsProgramAtEnd(); }

// Converts a value on the given scale to a position within the slider's own minimum and maximum.
int TruncatedPosition(const QScrollBar* slider, double value, double scale) {
    return TruncatedSliderPosition(value, scale, slider->minimum(), slider->maximum());
}

// Names the column of a parse error in GridToProgram's message.
QString ColumnName(int column) { return column == kVoltageColumn ? QStringLiteral("V") : QStringLiteral("A"); }

}  // namespace

// ---------------------------------------------------------------- set-up

void TPsuFrontpF::SetUpProgramPage() {
    program_ = std::make_unique<ProgramEngine>(ProgramRunning);
    // This is the file that Save writes to until a file is loaded or saved under another name.
    programFile_ = QString::fromStdString(DataDir) + QStringLiteral("Default.time");

    QTableWidget* grid = ui->vacurvesg;
    grid->setColumnCount(kProgramColumns);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Step"), QStringLiteral("Runtime"), QStringLiteral("Duration"), QStringLiteral(" V"),
         QStringLiteral(" A")});
    // The widths follow the header order Step, Runtime, Duration, V, A, and the array is sized by
    // kProgramColumns.
    const int widths[kProgramColumns] = {48, 105, 72, 64, 66};
    for (int c = 0; c < kProgramColumns; ++c) grid->setColumnWidth(c, widths[c]);
    grid->verticalHeader()->setVisible(false);
    // Row height is the font height plus 6 pixels, so the rows fit the text at any font size.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid owns the delegate. program_ was made above, before any paint can reach this lambda.
    grid->setItemDelegate(new ProgramGridDelegate(grid, [this] { return program_->ActiveLine(); }));

    // The design rows: the table's six zero steps, numbered without a blank.
    program_->SetSteps(std::vector<TProgramStep>(kDesignRows));
    // This keeps the itemChanged handler from treating these writes as operator edits and parsing
    // them back into the table.
    programGridByCode_ = true;
    grid->setRowCount(kDesignRows);
    for (int row = 1; row <= kDesignRows; ++row) {
        ShowProgramRow(row);
        // This overwrites the Step text that ShowProgramRow just wrote for each design row.
        SetCell(grid, row, kStepColumn, QString::number(row));
    }
    programGridByCode_ = false;

    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only operator edits reach validation, and the model row is turned into a 1-based step.
        if (!programGridByCode_) vacurvesgValidateEntry(item->column(), item->row() + 1);
    });
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        // row is -1 when the current cell is cleared, and then nothing is shown.
        if (row >= 0) vacurvesgSelectCell(column, row + 1);
    });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { vacurvesgDblClick(column, row + 1); });

    connect(ui->insertva, &QPushButton::clicked, this, &TPsuFrontpF::insertvaClick);
    connect(ui->appendva, &QPushButton::clicked, this, &TPsuFrontpF::appendvaClick);
    connect(ui->deleteva, &QPushButton::clicked, this, &TPsuFrontpF::deletevaClick);
    connect(ui->statstopmenu, &QAction::triggered, this, &TPsuFrontpF::statstopmenuClick);
    connect(ui->restartm, &QAction::triggered, this, &TPsuFrontpF::restartmClick);
    connect(ui->setactualmn, &QAction::triggered, this, &TPsuFrontpF::setactualmnClick);
    connect(ui->readtimingmn, &QAction::triggered, this, &TPsuFrontpF::readtimingmnClick);
    connect(ui->savetimesmn, &QAction::triggered, this, &TPsuFrontpF::savetimesmnClick);
    connect(ui->saveasmn, &QAction::triggered, this, &TPsuFrontpF::saveasmnClick);
}

// ---------------------------------------------------------------- table and grid

std::vector<TProgramStep> TPsuFrontpF::ProgramSteps() const { return program_->Steps(); }

bool TPsuFrontpF::ProgramDone() const { return program_->Done(); }

void TPsuFrontpF::LoadProgramSteps(const std::vector<TProgramStep>& steps) {
    // The table is set first because the grid's row count and every shown row are read from it;
    // runtime texts follow once all rows exist.
    program_->SetSteps(steps);
    QTableWidget* grid = ui->vacurvesg;
    programGridByCode_ = true;
    grid->setRowCount(program_->StepCount());
    for (int row = 1; row <= program_->StepCount(); ++row) ShowProgramRow(row);
    programGridByCode_ = false;
    ShowRuntimeTexts();
}

// Step number, Duration, V and A of one row from the table.
void TPsuFrontpF::ShowProgramRow(int row) {
    // The caller's flag is saved and restored, so a caller that already set it, such as
    // LoadProgramSteps, does not find it cleared on return.
    const bool before = programGridByCode_;
    programGridByCode_ = true;
    QTableWidget* grid = ui->vacurvesg;
    // Callers keep row within 1..StepCount; the reference points into the engine's table.
    const TProgramStep& step = program_->Step(row);
    SetCell(grid, row, kStepColumn, Text(StepCellText(row)));
    // Only creates the Runtime cell with its read-only flags; ShowRuntimeTexts writes its text.
    Cell(grid, row, kRuntimeColumn);
    SetCell(grid, row, kDurationColumn, Text(DurationCellText(step.Duration)));
    SetCell(grid, row, kVoltageColumn, Text(AmountCellText(step.Voltage)));
    SetCell(grid, row, kCurrentColumn, Text(AmountCellText(step.Current)));
    programGridByCode_ = before;
}

void TPsuFrontpF::ShowRuntimeTexts() {
    const bool before = programGridByCode_;
    programGridByCode_ = true;
    for (int row = 1; row <= program_->StepCount(); ++row)
        SetCell(ui->vacurvesg, row, kRuntimeColumn, Text(program_->RuntimeText(row)));
    programGridByCode_ = before;
    // Row colours are worked out at paint time, so the viewport is repainted even when no text
    // changed.
    ui->vacurvesg->viewport()->update();  // the row colours follow the active line
}

void TPsuFrontpF::ShowProgramPosition(int row) {
    const QString text = QStringLiteral("Active line: ") + QString::number(row);
    ui->vacurla->setToolTip(text);
    ui->curveposmn->setText(text);
}

bool TPsuFrontpF::GridToProgram(QString* error) {
    QTableWidget* grid = ui->vacurvesg;
    for (int row = 1; row <= program_->StepCount(); ++row) {
        // StepFromCells returns 0 when all three texts parse, otherwise the bad column. For
        // example, "abc" in step 2's V cell stops the loop there with the message: step 2, column
        // V: "abc" is not a number.
        const int bad = StepFromCells(program_->Step(row), CellText(grid, row, kDurationColumn).toStdString(),
                                      CellText(grid, row, kVoltageColumn).toStdString(),
                                      CellText(grid, row, kCurrentColumn).toStdString());
        if (bad != 0) {
            // error may be null when the caller needs only the result.
            if (error) {
                *error = QStringLiteral("step %1, column %2: \"%3\" is not a number")
                             .arg(row)
                             .arg(ColumnName(bad), CellText(grid, row, bad));
            }
            return false;
        }
    }
    return true;
}

void TPsuFrontpF::vacurvesgSelectCell(int column, int row) {
    // Rows outside the table are ignored.
    if (row < 1 || row > program_->StepCount()) return;
    const TProgramStep& step = program_->Step(row);
    if (column == kDurationColumn) ui->vacurla->setText(Text(DurationCellText(step.Duration)));
    else if (column == kVoltageColumn) ui->vacurla->setText(Text(FormatFixed(step.Voltage, 3, 6)));
    else if (column == kCurrentColumn) ui->vacurla->setText(Text(FormatFixed(step.Current, 3, 6)));
    // Whatever the column, the remaining-time label shows the engine's end time for the selected
    // step.
    ui->restimel->setText(Text(FormatDurationShort(program_->EndOfStep(row))));
}

void TPsuFrontpF::vacurvesgValidateEntry(int column, int row) {
    // While a program runs, edits are not taken into the table; the cell keeps the typed text
    // until the next ShowProgramRow rewrites it.
    if (ProgramRunning || row < 1 || row > program_->StepCount()) return;
    TProgramStep& step = program_->Step(row);
    const std::string text = CellText(ui->vacurvesg, row, column).toStdString();
    if (column == kDurationColumn) step.Duration = DurationFromCell(text);
    else if (column == kVoltageColumn) step.Voltage = AmountFromCell(text);
    else if (column == kCurrentColumn) step.Current = AmountFromCell(text);
    else return;
    // Rewriting the row from the step makes the cell show what was stored, not what was typed.
    ShowProgramRow(row);
    ui->tottimel->setText(Text(FormatDurationShort(program_->TotalDuration())));
}

// ---------------------------------------------------------------- row operations

void TPsuFrontpF::insertvaClick() {
    QTableWidget* grid = ui->vacurvesg;
    // The new step goes before the selected step, or at step 1 when nothing is selected. For
    // example, with model row 2 selected, the new step becomes step 3 and the old step 3 becomes
    // step 4.
    const int row = grid->currentRow() >= 0 ? grid->currentRow() + 1 : 1;
    // When the engine refuses, the grid stays as it was.
    if (!program_->InsertStep(row)) return;
    programGridByCode_ = true;
    grid->insertRow(row - 1);
    // Every step from the new one down is renumbered, because each of their numbers moved by one.
    for (int r = row; r <= program_->StepCount(); ++r) SetCell(grid, r, kStepColumn, Text(StepCellText(r)));
    ShowProgramRow(row);
    programGridByCode_ = false;
    ShowRuntimeTexts();
}

void TPsuFrontpF::appendvaClick() {
    if (!program_->AppendStep()) return;
    programGridByCode_ = true;
    ui->vacurvesg->setRowCount(program_->StepCount());
    ShowProgramRow(program_->StepCount());
    programGridByCode_ = false;
    ShowRuntimeTexts();
}

void TPsuFrontpF::deletevaClick() {
    QTableWidget* grid = ui->vacurvesg;
    // With no selection currentRow is -1, which gives row 0; the grid changes only if DeleteStep
    // accepts the row.
    const int row = grid->currentRow() + 1;
    if (!program_->DeleteStep(row)) return;
    programGridByCode_ = true;
    grid->removeRow(row - 1);
    // Steps below the removed one move up, so they are renumbered from the same row.
    for (int r = row; r <= program_->StepCount(); ++r) SetCell(grid, r, kStepColumn, Text(StepCellText(r)));
    programGridByCode_ = false;
    ShowRuntimeTexts();
}

// ---------------------------------------------------------------- engine

void TPsuFrontpF::UpdateProgramStep() {
    // Rows are rewritten from the table first, and the engine gets the supply maxima before the
    // pass checks steps against them.
    for (int row = 1; row <= program_->StepCount(); ++row) ShowProgramRow(row);
    program_->SetMaxima(MaxVoltage, MaxCurrent);
    DoProgramEvents(program_->Pass(PublishedProgramRuntime(), RestartAtEndTicked()));
}

void TPsuFrontpF::DoProgramEvents(const ProgramEngine::PassResult& result) {
    using Kind = ProgramEngine::Event::Kind;
    // Events are handled in the order the engine produced them.
    for (const ProgramEngine::Event& e : result.events) {
        switch (e.kind) {
        case Kind::Activate: ActivateProgramLine(e); break;
        case Kind::ResetRuntime:
            ui->tabInfo->setCurrentWidget(ui->Tabcurve);
            ui->vacurvesg->setFocus();
            // Both the comm side's runtime and the published runtime go to zero.
            winmsg::SendMessage(CommHandle, CommMessage, cwResetRuntime, 0);
            SetPublishedProgramRuntime(0);
            break;
        case Kind::Apply: ApplySetpoints(false); break;
        case Kind::Output:
            // OutputOn and OutputRequest are set together, so the request matches the shown output
            // state.
            OutputOn = e.on;
            OutputRequest = e.on;
            break;
        case Kind::Refused:
            // A pass that is not running is part of a load: its status text stays.
            ShowProgramPosition(e.row);
            if (e.stopped) ShowRefusedStep(e.row, true);
            break;
        }
    }
    // After all events, the runtime texts, remaining time and total come from this pass's result.
    ShowRuntimeTexts();
    ui->restimel->setText(Text(FormatDurationShort(result.remaining)));
    ui->tottimel->setText(Text(FormatDurationShort(result.total)));
}

void TPsuFrontpF::ShowRefusedStep(int row, bool stopped) {
    const TProgramStep& step = program_->Step(row);
    // Both messages end with the step's values at three decimals. For example, a stopped step 4
    // with 30 V and 2 A reads " Program stopped at step 4: 30.000 V, 2.000 A out of range ".
    const QString values = Text(FormatFixed(step.Voltage, 3)) + QStringLiteral(" V, ") +
                           Text(FormatFixed(step.Current, 3)) + QStringLiteral(" A out of range ");
    ui->frontstb->showMessage(stopped ? QStringLiteral(" Program stopped at step %1: ").arg(row) + values
                                      : QStringLiteral(" Step %1 not applied: ").arg(row) + values);
}

void TPsuFrontpF::ActivateProgramLine(const ProgramEngine::Event& e) {
    ShowProgramPosition(e.row);
    QTableWidget* grid = ui->vacurvesg;
    // Keeps the operator's column when there is one, otherwise selects Runtime. setCurrentCell
    // raises currentCellChanged, whose handler writes vacurla; the next line then overwrites it
    // with both values.
    grid->setCurrentCell(e.row - 1, grid->currentColumn() >= 0 ? grid->currentColumn() : kRuntimeColumn);
    ui->vacurla->setText(QString::fromStdString(FormatFixed(e.voltage, 3, 6) + "V " + FormatFixed(e.current, 3, 6) + "A"));
    SetVoltage = e.voltage;
    SetCurrent = e.current;
    // Set-points reached before both maxima are known are flagged, so that KeepSetpointsInRange
    // checks them once.
    setpointsFromUnknownSupply_ = !(MaxVoltage > 0 && MaxCurrent > 0);
    ui->volted->setText(Text(FormatFixed(e.voltage, 3)));
    ui->amped->setText(Text(FormatFixed(e.current, 3)));
    // The flag stops the sliders' change handlers from applying each value as it moves; any apply
    // happens once, below.
    SliderSetByCode = true;
    ui->voltsb->setValue(TruncatedPosition(ui->voltsb, e.voltage, setpointlogic::kVoltageSliderScale));
    ui->ampssb->setValue(TruncatedPosition(ui->ampssb, e.current, setpointlogic::kCurrentSliderScale));
    SliderSetByCode = false;
    if (e.apply) ApplySetpoints(e.slow);
}

// ---------------------------------------------------------------- Control menu

void TPsuFrontpF::statstopmenuClick() {
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    ui->vacurvesg->setFocus();
    LastShownStatus = kForceRedraw;
    for (int row = 1; row <= program_->StepCount(); ++row) ShowProgramRow(row);
    program_->SetMaxima(MaxVoltage, MaxCurrent);
    // Rows and maxima are refreshed as in UpdateProgramStep before the engine starts or stops.
    DoProgramEvents(program_->StartStop(PublishedProgramRuntime(), RestartAtEndTicked()));
    Delay(200);
    winmsg::PostMessage(CommHandle, CommMessage, cwResend, 0);
}

void TPsuFrontpF::restartmClick() {
    for (int row = 1; row <= program_->StepCount(); ++row) ShowProgramRow(row);
    program_->SetMaxima(MaxVoltage, MaxCurrent);
    // Restart uses no published runtime; only the restart option is passed.
    DoProgramEvents(program_->Restart(RestartAtEndTicked()));
}

void TPsuFrontpF::setactualmnClick() {
    PromptRequest ask;
    ask.icon = PromptIcon::Question;
    ask.buttons = PromptButtons::YesNo;
    ask.title = "Warning - Reset position!";
    ask.text = "Do you want to set current line as actual position in the program?";
    if (AskOperator(ask) != PromptAnswer::Yes) return;
    const int row = ui->vacurvesg->currentRow() + 1;
    const std::int32_t start = program_->SetPosition(row);
    // A negative start means the engine refused the row, and nothing is shown or sent.
    if (start < 0) return;
    ShowProgramPosition(row);
    // The comm side takes the step's start time as its runtime, so the program continues from this
    // row.
    winmsg::SendMessage(CommHandle, CommMessage, cwSetRuntime, start);
    ui->restimel->setText(Text(FormatDurationShort(start)));
    ShowRuntimeTexts();
}

// ---------------------------------------------------------------- applying one row

void TPsuFrontpF::vacurvesgDblClick(int column, int row) {
    const auto status = [this](const QString& text) { ui->frontstb->showMessage(text); };
    // The checks run in this order, each with its own status text: program running, not connected,
    // then Shift not held. The Shift key counts whether it is seen through ShiftDown or through
    // the current modifiers.
    if (ProgramRunning) return status(QStringLiteral(" Disabled while program running..."));
    if (ConnectionState != 1) return status(QStringLiteral(" Not Connected! "));
    const bool shift = ShiftDown || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    if (!shift) return status(QStringLiteral(" What about [Shift]? "));
    // Only a Shift double-click on the Runtime column of an existing step applies that step.
    if (column != kRuntimeColumn || row < 1 || row > program_->StepCount()) return;
    const TProgramStep& step = program_->Step(row);
    program_->SetMaxima(MaxVoltage, MaxCurrent);
    // Maxima are set just before the check, so the step is judged against the supply's current
    // limits.
    if (!program_->StepAllowed(step)) return ShowRefusedStep(row, false);
    // The flag is raised before the values change, so the slider moves below do not apply the
    // set-points again after the slow apply.
    SliderSetByCode = true;
    SetVoltage = step.Voltage;
    SetCurrent = step.Current;
    ApplySetpoints(true);
    ui->ampssb->setValue(TruncatedPosition(ui->ampssb, SetCurrent, setpointlogic::kCurrentSliderScale));
    ui->amped->setText(Text(FormatFixed(SetCurrent, 3)));
    ui->voltsb->setValue(TruncatedPosition(ui->voltsb, SetVoltage, setpointlogic::kVoltageSliderScale));
    ui->volted->setText(Text(FormatFixed(SetVoltage, 3)));
    SliderSetByCode = false;
    // The status quotes the cells as shown, not the stored numbers.
    status(QStringLiteral(" Setting ") + CellText(ui->vacurvesg, row, kVoltageColumn) + QStringLiteral(" V and ") +
           CellText(ui->vacurvesg, row, kCurrentColumn) + QStringLiteral(" A ..."));
}

// ---------------------------------------------------------------- program files

bool TPsuFrontpF::LoadProgramFile(const QString& path) {
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    MakeFolders(DataDir);
    const ProgramFileRead read = ReadProgramFile(path);
    // Without steps, the read failed and read.error says why.
    if (!read.steps) {
        // The program on screen stays: a missing or wrong file replaces nothing.
        ui->frontstb->showMessage(QStringLiteral(" Not loaded: ") + read.error + QStringLiteral(" "));
        return false;
    }
    // The path becomes the Save target only after a successful read.
    programFile_ = path;
    ui->selprgmn->setText(FileNameOf(path));
    LoadProgramSteps(*read.steps);
    // A pass runs right after loading, so the runtime texts, remaining time and total match the
    // new table.
    UpdateProgramStep();
    ui->frontstb->showMessage(QStringLiteral(" Loaded profile: ") + FileNameOf(path));
    return true;
}

// Writes the grid's program into path; the status bar says what became of it.
bool TPsuFrontpF::WriteProgram(const QString& path) {
    QString error;
    // The grid is parsed into the table before writing, so a bad cell stops the save; whichever
    // step fails supplies the error text.
    if (!GridToProgram(&error) || !WriteProgramFile(path, program_->Steps(), &error)) {
        ui->frontstb->showMessage(QStringLiteral(" Not saved: ") + FileNameOf(path) + QStringLiteral(", ") + error +
                                  QStringLiteral(" "));
        return false;
    }
    ui->frontstb->showMessage(QStringLiteral(" Saved profile: ") + FileNameOf(path));
    return true;
}

bool TPsuFrontpF::SaveProgramAs(const QString& chosen) {
    // " Aborted " is shown first and stays when the operator declines to overwrite; a later write
    // replaces it.
    ui->frontstb->showMessage(QStringLiteral(" Aborted "));
    QString path = chosen;
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Adds .time unless the name already ends with it in any letter case: "run.TIME" stays as it
    // is, while "run" becomes "run.time" and "run.txt" becomes "run.txt.time".
    if (dot < 0 || name.mid(dot).toUpper() != QStringLiteral(".TIME")) path += QStringLiteral(".time");
    // The existence check uses the path after the extension is added.
    if (QFileInfo::exists(path)) {
        PromptRequest ask;
        ask.icon = PromptIcon::Question;
        ask.buttons = PromptButtons::YesNo;
        ask.title = "Warning - file exists!";
        ask.text = "Do you want to overwrite existing file?\n\n" + path.toStdString();
        // No: the previous program file stays the one Save writes to.
        if (AskOperator(ask) != PromptAnswer::Yes) return false;
    }
    if (!WriteProgram(path)) return false;
    // programFile_ changes only after a successful write.
    programFile_ = path;
    ui->selprgmn->setText(FileNameOf(path));
    return true;
}

void TPsuFrontpF::readtimingmnClick() {
    const QString path = ChooseProgramFile(this, ProgramFileDialog::Open, QString::fromStdString(DataDir));
    // An empty path loads nothing.
    if (!path.isEmpty()) LoadProgramFile(path);
}

void TPsuFrontpF::savetimesmnClick() {
    MakeFolders(DataDir);
    // Writes to the last loaded or saved file, or to Default.time if there is none; the status bar
    // reports the result.
    WriteProgram(programFile_);
}

void TPsuFrontpF::saveasmnClick() {
    // " Aborted " stays when the dialog returns no path.
    ui->frontstb->showMessage(QStringLiteral(" Aborted "));
    const QString path = ChooseProgramFile(this, ProgramFileDialog::Save, QString::fromStdString(DataDir));
    if (!path.isEmpty()) SaveProgramAs(path);
}
