#!/usr/bin/env bash
# Sets up, builds and runs every test with ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$@"
build=${MIVORA_BUILD_DIR:-$root/build}
cd "$build"
# Debian's Qt is not built with the sanitizers: its own threads and libdbus are left out.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp ${LSAN_OPTIONS:-}"
# Window tests draw with OpenGL: without a display they run under a virtual X server.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
# Window tests that cannot run under the thread sanitizer are left out by name, and listed.
# Those that open a dialog or draw: Mesa's GL driver unloads libXext as the process ends,
# and the sanitizer aborts on a library of its suppressions going away. Those that hand
# work between a machine thread and the window thread: the hand-over goes through Qt's
# event queue, whose locks the sanitizer cannot see in Debian's uninstrumented Qt, so
# every such call reads as a race.
excluded=()
if grep -qx 'MIVORA_SANITIZE:STRING=thread' CMakeCache.txt; then
  gl_driver=(
    AutoDetectDialogTest.FindsTheUnitAtCom4AfterPorts1To3AndClosesByItself
    AutoDetectDialogTest.CancelStopsTheSearchWithinOnePort
    ConfigDialogTest.ImportOffersOnlyParameterFilesFromTheHomeFolder
    ConfigDialogTest.HelpShowsThePageOfTheCurrentSettingsPage
    ConfigDialogTest.ScreenshotsOfEveryPage
    ConfigDialogSimTest.InputLampsShowThePressedInputByItsInterruptSetting
    ConfigDialogSimTest.CoolantTestLightsItsLampOnly
    ConfigDialogSimTest.SpindleTestRunsAtTheTypedSpeed
    ConfigDialogSimTest.LinkPageShowsTheModulesAndOkSwitchesChecksums
    JogDialogTest.StepButtonMovesByTheStepAndOkKeepsTheOrigin
    LoadDialog.ASuccessShowsGreenRunsTheLimitCheckAndOkClosesIt
    LoadDialog.AnErrorTurnsTheLineRedShowsItsMessageOnceAndLeavesNoProgram
    MainWindowCycleTest.StartInputStartsOnceOnReleaseAndTheOperatorAnswersThePanels
    MainWindowCycleTest.IdleWindowScreenshot
    MainWindowReferencingTest.ExitStopsABackgroundReferencingAndShowsIt
    MainWindowStateTest.AlarmIsShownAndClearedOnlyAfterAStandstillRead
    MessageDialog.EveryTypeShowsItsButtonsStripesAndLogLine
    MessageDialog.HelpThenOkClosesTheHelpAndASecondOkTheDialog
    MessageDialog.CancelOfAQuestionClearsMsgCloseMainAndTheNextErrorHasNoCancel
    OperatorRunThrough.ReferenceJogOriginLoadRunStopContinueChangeToolAndEnd
    OperatorRunThrough.EndFromAnInterruptionParksAndEnds
    OperatorRunThrough.NavazatResumesTheEndedJobToTheProgramsEnd
    ReferencingDialogTest.RowsTurnGreenAndOkCloses
    ReferencingDialogTest.SpaceStopsTheSearchAndShowsIt
    SensorDialogTest.MeasuresShowsTheNewOriginAndOkTakesIt
    SensorDialogTest.SpaceStopsTheApproachAndNothingCanBeConfirmed
    Styles.AStyleIsAppliedOnceAndAMissingOneChangesNothing
    ToolTableDialog.ShowsTheProgramsToolsAndCouplesTheBoxesOfARowUntilCancel
    TouchInput.NumKeypadTurnsTenByFourIntoTwoPointFive
    TouchInput.CharKeypadTypesUpperCaseWithSpaceAndDelete
    TouchInput.ColorDialogStartsAtTheModelColourAndGivesItBackOnOkOnly
    ViewLook.SampleProgramFromEverySide
    ViewRender.EachToolShowsInItsColourAndAHiddenToolNotAtAll
    ViewRender.ExtentsBoxOnlyWithDrawMinMax
    ViewRender.MarkerAndPositionLinesFollowTViewPos
    ViewRender.MachinedPartIsShadedWhileTheCycleRuns
    ViewRender.LargeProgramTurnsAsAPreviewAndRestsInFull
    ViewRender.ThePreviousProgramStaysUntilTheNewOneIsCompletelyUploaded
    Outcome/MainWindowReferencingEndTest.RefIndicatorShowsHowTheBackgroundReferencingEnded/Success
    Outcome/MainWindowReferencingEndTest.RefIndicatorShowsHowTheBackgroundReferencingEnded/SwitchMissing
  )
  qt_event_queue=(
    MainWindowCycleTest.ArmedInputHeldWhileIdleShowsOnTheInterruptionIndicator
    MainWindowCycleTest.OriginChangeRunsTheLimitCheck
    MainWindowCycleTest.BridgeCallsFromAMachineThreadRunOnTheWindowThread
    MainWindowReferencingTest.PositionLinesFollowTheSearchInTheBackground
    MainWindowSafetyTest.SpaceInAnyStationWindowAndTheStopButtonsPressRequestTheStop
    MainWindowSafetyTest.NoMachineDialogWhileAnotherMachineThreadRuns
    MainWindowStateTest.EachStateAllowsItsActionsAndARefusalSaysWhyAndSendsNothing
    MainWindowStateTest.ToolChangeAnswersWaitForTheMeasurement
    MainWindowIdleTest.IndicatorsShowTheirBytes
    MainWindowIdleTest.ListingShowsCommentsWithoutTheKeptBracket
    MainWindowIdleTest.OriginNeedsAConnectedUnit
    MainWindowIdleTest.ArrowsWithoutShiftChangeNothing
    MainWindowIdleTest.ChangedProgramFileReloadsAtTheNextInputTick
    MainWindowIdleTest.InputPollingPausesWhileTheLoadDialogIsOpen
    MessageDialog.AMessageFromAWorkerThreadIsShownOnTheWindowThreadWhileTheWorkerWaits
    NotConfiguredStartup.SaysSoAndNeitherConnectsNorReferencesUntilTheOperatorConnects
    StartupTest.LogsEveryStepInOrderAndConnects
    StartupTest.WithoutAutoConnectOnlyConnectIsUsableAndThePortBlinks
    StartupTest.StartReferencingQuestionNamesThePosition
    UpdateCheck.ANewerVersionOnTheServerIsAnnounced
    UpdateCheck.TheSameVersionShowsNothingAndACommaCounts
    UpdateCheck.NoServerOrAnHttpErrorEndsInTheFailureMessage
    UpdateCheck.ASilentServerNeverHoldsTheWindowAndIsDroppedWithIt
    TopOfTravel/MainWindowLimitTest.ChecksTheLoadedProgramAgainstTheTravel/Inside
    TopOfTravel/MainWindowLimitTest.ChecksTheLoadedProgramAgainstTheTravel/Above
    Keys/MainWindowKeyTest.RaiseTheirRequestOnlyWhileTheMachineMoves/Space
    Keys/MainWindowKeyTest.RaiseTheirRequestOnlyWhileTheMachineMoves/ShiftUp
    Keys/MainWindowKeyTest.RaiseTheirRequestOnlyWhileTheMachineMoves/ShiftDown
    Keys/MainWindowKeyTest.RaiseTheirRequestOnlyWhileTheMachineMoves/ShiftLeft
    Keys/MainWindowKeyTest.RaiseTheirRequestOnlyWhileTheMachineMoves/ShiftRight
    Answer/MainWindowExitTest.AsksBeforeTheEnd/Ok
    Answer/MainWindowExitTest.AsksBeforeTheEnd/Cancel
    ParameterFile/StartupEndTest.SavesTheParameterFileUnlessItWasUnreadable/Readable
    ParameterFile/StartupEndTest.SavesTheParameterFileUnlessItWasUnreadable/Unreadable
  )
  # The second Ctrl-C must end mivora-cli within 2 s; instrumented, the process is slower.
  process_timing=(
    SecondInterruptTest.SecondInterruptStopsTheUnitAndExitsAtOnce
  )
  echo "test: left out under the thread sanitizer, GL driver (${#gl_driver[@]}):"
  printf '  %s\n' "${gl_driver[@]}"
  echo "test: left out under the thread sanitizer, Qt's event queue (${#qt_event_queue[@]}):"
  printf '  %s\n' "${qt_event_queue[@]}"
  echo "test: left out under the thread sanitizer, timed against a process (${#process_timing[@]}):"
  printf '  %s\n' "${process_timing[@]}"
  excluded=("${gl_driver[@]}" "${qt_event_queue[@]}" "${process_timing[@]}")
fi
filter=()
if [ ${#excluded[@]} -gt 0 ]; then
  pattern=$(printf '%s|' "${excluded[@]}")
  # A parameterised test's name goes on with "  # GetParam() = ...".
  filter=(-E "^(${pattern%|})( |\$)")
fi
# The process and window tests run against the simulated unit in real time: on a loaded
# machine one may miss its moment. A failed test runs once more; its first failure stays in
# the output above the result.
"${run[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:2 \
  ${filter[@]+"${filter[@]}"}
