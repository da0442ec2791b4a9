# The layer check on small source trees, one file each:
#   cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P test_check_layers.cmake
# A refused case must fail the check with a message naming its file; a case
# that passes must pass it.

cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(failures "")

function(run_check name file source)
  file(WRITE ${WORK}/${name}/${file} "${source}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/${name} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps the lines of its messages.
  string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# refused(<name> <file> <message> <source>): the check fails and says
# "<file>: <message>".
function(refused name file message source)
  run_check(${name} ${file} "${source}")
  string(FIND "${out}" "${file}: ${message}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    message("FAIL ${name}: not refused as \"${file}: ${message}\" (exit ${rc}):\n${out}")
    set(failures "${failures} ${name}" PARENT_SCOPE)
  else()
    message("ok   ${name}")
  endif()
endfunction()

# passes(<name> <file> <source>)
function(passes name file source)
  run_check(${name} ${file} "${source}")
  if(NOT rc EQUAL 0)
    message("FAIL ${name}: refused (exit ${rc}):\n${out}")
    set(failures "${failures} ${name}" PARENT_SCOPE)
  else()
    message("ok   ${name}")
  endif()
endfunction()

set(raw "connects a command past ui::connectGuarded")

# Commands connected past connectGuarded, however the statement is laid out.
refused(signalOnTheNextLine log/Case.cpp "${raw}" [=[
void Case::wire()
{
    connect(ui->cmSalva,
            &QPushButton::clicked, this, &Case::salva);
}
]=])
refused(signalByNameClicked log/Case.cpp "${raw}" [=[
void Case::wire() { connect(ui->cmSalva, SIGNAL(clicked()), this, SLOT(salva())); }
]=])
refused(signalByNameTriggered log/Case.cpp "${raw}" [=[
void Case::wire() { connect(ui->actSalva, SIGNAL(triggered(bool)), this, SLOT(salva(bool))); }
]=])
refused(signalByNameToggledToAFunctor log/Case.cpp "${raw}" [=[
void Case::wire()
{
    connect(ui->cbFiltro, SIGNAL(toggled(bool)), this, [this] { filtra(); });
}
]=])
refused(commentNamesTheGuard log/Case.cpp "${raw}" [=[
void Case::wire()
{
    connect(ui->cmSalva, &QPushButton::clicked, this, &Case::salva);  // not ui::connectGuarded
}
]=])
refused(qobjectConnectOnThreeLines log/Case.cpp "${raw}" [=[
void Case::wire()
{
    QObject::connect(ui->cmSalva,
                     &QPushButton::clicked,
                     this, &Case::salva);
}
]=])
refused(overloadOfToggled log/Case.cpp "${raw}" [=[
void Case::wire()
{
    connect(ui->cbFiltro, QOverload<bool>::of(&QAbstractButton::toggled), this,
            [this](bool on) { filtra(on); });
}
]=])
refused(senderFromACallWithTwoArguments log/Case.cpp "${raw}" [=[
void Case::wire()
{
    connect(tasti_.value(QStringLiteral("salva"), nullptr), &QPushButton::clicked, this,
            &Case::salva);
}
]=])
refused(rawConnectInAGuardedLambda log/Case.cpp "${raw}" [=[
void Case::wire()
{
    ui::connectGuarded(ui->cmApri, &QPushButton::clicked, this, [this] {
        connect(ui->cmSalva, &QPushButton::clicked, this, &Case::salva);
    });
}
]=])
refused(betweenStringsThatLookLikeAComment log/Case.cpp "${raw}" [=[
void Case::wire()
{
    ui->lbNota->setText("/* nota");
    connect(ui->cmSalva, &QPushButton::clicked, this, &Case::salva);
    ui->lbFine->setText("fine */");
}
]=])
refused(afterABracketInACharacter log/Case.cpp "${raw}" [=[
void Case::wire()
{
    nome_.replace(QLatin1Char('['), QLatin1Char('('));
    connect(ui->cmSalva, &QPushButton::clicked, this, &Case::salva);
}
]=])
# Another rule of the check: an include from a higher layer.
refused(includeFromAHigherLayer log/Case.cpp "includes \"app/Vesk.h\", which the log layer may not use" [=[
#include "app/Vesk.h"
]=])

# What may pass.
passes(guardedOnSeveralLines log/Case.cpp [=[
#include "platform/ui/Guard.h"
void Case::wire()
{
    ui::connectGuarded(ui->cmSalva, &QPushButton::clicked, this,
                       [this] { salva(); });
    ui::connectGuarded(
        ui->actSalva, &QAction::triggered, this, [this](bool) { salva(); });
    disconnect(ui->cmApri, &QPushButton::clicked, this, &Case::apri);
}
]=])
passes(straightToCloseOnSeveralLines log/Case.cpp [=[
void Case::wire()
{
    connect(ui->cmExit,
            &QPushButton::clicked, this,
            &QWidget::close);
    connect(ui->actEsci, SIGNAL(triggered()), SLOT(close()));
}
]=])
passes(straightToClickOnSeveralLines log/Case.cpp [=[
void Case::wire()
{
    connect(salva, &QAction::triggered,
            ui->cmUpdate,
            &QAbstractButton::click);
}
]=])
passes(otherSignals log/Case.cpp [=[
void Case::wire()
{
    ui::connectGuarded(ui->cmSalva, &QPushButton::clicked, this, [this] { salva(); });
    connect(ui->txtCall, &QLineEdit::textChanged, this, &Case::cerca);
    connect(&timer_, &QTimer::timeout, this, [this] { aggiorna(); });
}
]=])
passes(timeoutWhoseLambdaGuardsAClick log/Case.cpp [=[
void Case::wire()
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto* key = new QPushButton(this);
        ui::connectGuarded(key, &QPushButton::clicked, this, [this] { salva(); });
    });
}
]=])
passes(connectInAString log/Case.cpp [=[
void Case::wire()
{
    ui->lbAiuto->setText("un \"connect(ui->cmSalva, &QPushButton::clicked, this, &Case::salva);\"");
}
]=])
passes(connectInARawString log/Case.cpp [=[
void Case::wire()
{
    ui->lbAiuto->setText(QStringLiteral(R"(
connect(ui->cmSalva, &QPushButton::clicked, this, &Case::salva);
)"));
}
]=])
passes(connectInALineComment log/Case.cpp [=[
void Case::wire()
{
    // connect(ui->cmSalva, &QPushButton::clicked, this, &Case::salva);
}
]=])
passes(connectInABlockComment log/Case.cpp [=[
void Case::wire()
{
    /* connect(ui->cmSalva,
               &QPushButton::clicked, this, &Case::salva); */
}
]=])

if(failures)
  message(FATAL_ERROR "Cases that failed:${failures}")
endif()
file(REMOVE_RECURSE ${WORK})
