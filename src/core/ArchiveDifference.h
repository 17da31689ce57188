#pragma once
// Where two named-member texts (savegames, checksum records) first differ, for the reports of
// determinism checks and of network games that drifted apart.
#include <string>

// The first leaf element whose path or text differs between two named-member texts: its dotted
// path and both texts ("-" where a text has no such element). False when they are equal.
bool FirstArchiveDifference(const std::string& a, const std::string& b, std::string& member, std::string& valueA,
                            std::string& valueB);
