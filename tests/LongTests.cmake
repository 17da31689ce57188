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
  SkirmishEndToEnd.APassivePlayerLosesToTheComputerAndSeesTheDefeatPage
  SkirmishLoad.ASavedSkirmishEndsWhereTheUninterruptedOneEnds
  SavegameMembers.EveryMemberOfTheWorldTakenOutOrMisnamedFailsTheLoadNamingIt
  BeginnersPathEndToEnd.ANewPlayerStartsASkirmishAndRaisesAHouseOnTheDefaultScreen
  CastleWallEndToEnd.APlayerLaysADiagonalWallAndItStandsJoined)
# Tests of the real program that run alone: two start full screen from the default settings,
# drawn on the wall clock (on the display the tests share another game's window takes the focus
# and the full-screen game pauses); the tooltip's delay and fade run on the wall clock, which a
# busy machine stretches between the script's passes; the start view's pictures of the first
# passes after its window opens are, beside other games on the shared display, not all the
# game's own (alone they are).
set(_serial_tests
  PlayEndToEnd.StartViewEveryTimeAndTheCameraFollowsKeysEdgeWheelAndTurn
  PlayEndToEnd.TheHeldMiddleButtonTurnsTheViewWithTheMouse
  HudMessagesEndToEnd.AToolbarButtonsTooltipShowsWhileThePointerRestsOnItAndGoesAfter
  StartViewEndToEnd.TheFirstFramesShowTheToolbarWithoutAnEmptyDialogueFrame)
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
