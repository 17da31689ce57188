#pragma once
// The demo level's west player block, and the same block with the camp's workers mining and
// cutting 300 a minute (the demo's 10 would take a minute a load): tests that watch loads
// delivered put the second in place of the first.
inline constexpr const char* kWestConfigFrom = "PLAYER_COLOR 0\n{\n}\n[CONFIGDATA]\n{\n}";
inline constexpr const char* kWestConfigTo = R"(PLAYER_COLOR 0
{
}
[CONFIGDATA]
{
OBJECT_GUID 5102
{
CONFIG_GUID 32
{
CONFIG_VALUE "300"
}
CONFIG_GUID 33
{
CONFIG_VALUE "300"
}
}
})";
