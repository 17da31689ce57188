# Read by ctest after the discovered tests: the longest tests start first, so that a parallel
# run on few cores does not end waiting for one of them alone (a cold CI build has no timings
# of earlier runs to order by). A test of the program's parts that takes tens of seconds under
# the sanitizers belongs here; the real-program tests get their cost from GlLabels.cmake, and
# the three longest of them more.
set(_long_tests
  HeadlessGame.TraceIsTheSameInEveryRunAndBuild
  LargeSavegame.FourThousandWalkersSaveLoadAndGoOnIdentically
  GatheringScenario.GatherersGoOnAlikeInASecondGameAndAfterASaveMidTrip
  SkirmishRun.TenSeedsOfTheDemoSkirmishReachADecidedEnd
  SkirmishRun.OverTwentySeedsEachComputerPlayerWinsBetweenThirtyAndSeventyPercent
  SkirmishLoad.ALoadedSkirmishGoesOnLikeTheUninterruptedOne
  EffectsEndToEnd.ALoadedBurningHouseShowsFireTakesOrdersAndCollapsesInDust
  BattleEndToEnd.ArrowsFlyWithTrailsAndStrikeWithTheirEffects
  SkirmishEndToEnd.APassivePlayerLosesToTheComputerAndSeesTheDefeatPage)
# Tests of the real program on the wall clock whose injected key holds and clicks span a number
# of passes: beside a full parallel run the software renderer draws too few frames for the camera
# to move visibly or for an order to go out before the script's next step. A test on paced time
# (RealGameRun::passMs) has the same game in its passes however busy the machine, and runs beside
# the others.
set(_serial_tests
  PlayEndToEnd.StartViewEveryTimeAndTheCameraFollowsKeysEdgeWheelAndTurn
  PlayEndToEnd.TheHeldMiddleButtonTurnsTheViewWithTheMouse
  HudEndToEnd.ClicksFramesGroupsAndRightClicksCommandTheSoldiers
  HudEndToEnd.AWorkerPlacesABarracksFromTheBuildMenu
  HudEndToEnd.TheHousesShortcutSelectsItAndCountsTheUpgradeItMakes
  HudEndToEnd.TheStartViewShowsTheEconomyAndTheDrawnPointerFollowsTheMouse
  HudEndToEnd.AToolbarTargetButtonWalksTheSoldierAndAnAttackOnBareGroundIsCancelled
  HudEndToEnd.ARightClickOnTheGroundLaysTheOrderMarkerThere
  HudEndToEnd.ARightClickOnARememberedEnemyHouseUnderTheFogOrdersAnAttack
  HudEndToEnd.EveryMouseOrderOfOneGameReachesTheRecordInTheOrderGiven
  HudEndToEnd.ARightDragShowsTheArrowWhileHeldAndTheSoldiersWalkAndFaceItsWay
  HudInfoEndToEnd.StatusBarAndMinimapShowAndMinimapClicksMoveTheViewAndWalkTheSoldier
  HudInfoEndToEnd.ACutSceneHidesTheToolbarAndTheStatusBarUntilItEnds
  HudInfoDialogEndToEnd.DialogueLineInfoTextFrameAndAScenesBarsWithAPortrait
  HudInfoValuesEndToEnd.PriorityDragValueDisplayAndAnInGameDialogueClosedByItsButton
  EffectsEndToEnd.WalkingSoldiersShowRingsDustAndFootprints
  BattleOrderEndToEnd.SoldiersOrderedAtTheEnemyFightAndKill
  SkirmishEndToEnd.TheComputerPlayerSendsItsWorkersToGoldAndWood
  WorldLookEndToEnd.PlayersWearTheirColoursAndUnseenGroundIsDark
  BuildingEndToEnd.AWorkerRaisesABarracksThatTrainsPikemen
  BuildingEndToEnd.ANewWorkerGoesToFellTheTreeTheHousesMeetingPointIsOn
  GarrisonEndToEnd.FramedSoldiersGoIntoTheHouseAndItsButtonLetsThemOut
  HuntingEndToEnd.AHunterRightClickedAtADeerGoesForIt
  HarvestingEndToEnd.ARightClickedWorkerHarvestsTheFarmAndBringsTheFoodToTheKeep
  FishingEndToEnd.ARightClickedWorkerFishesFromTheBankAndBringsTheCatchToTheKeep
  FireGuardEndToEnd.GuardsRightClickedAtTheBurningHouseFetchWaterAndPutTheFireOut
  GateEndToEnd.TheOwnerShutsAndOpensTheGateSendsASoldierThroughAndShutsItBehindHim
  TextureUpgradeEndToEnd.TheStoneWallsOrderedAtTheHouseWallItInStone
  RegenerationEndToEnd.AStruckWallMendsItselfWhileTheGameRuns
  HudMessagesEndToEnd.AToolbarButtonsTooltipShowsWhileThePointerRestsOnItAndGoesAfter
  EffectsEndToEnd.ALoadedBurningHouseShowsFireTakesOrdersAndCollapsesInDust)
file(GLOB _test_files "${CMAKE_CURRENT_LIST_DIR}/*_tests?[12]?_tests.cmake")
foreach(_file ${_test_files})
  file(STRINGS "${_file}" _lines REGEX "^add_test\\(\\[=\\[")
  foreach(_line ${_lines})
    string(REGEX REPLACE "^add_test\\(\\[=\\[([^]]*)\\]=\\].*" "\\1" _test "${_line}")
    # list(FIND), not IN_LIST: ctest reads this file without the project's policies.
    list(FIND _long_tests "${_test}" _index)
    if(_index GREATER -1)
      set_tests_properties("${_test}" PROPERTIES COST 1000)
    endif()
    list(FIND _serial_tests "${_test}" _index)
    if(_index GREATER -1)
      set_tests_properties("${_test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endforeach()
