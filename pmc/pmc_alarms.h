// The PMC alarm messages behind pmc_rdalmmsg: the texts of the alarm text file, loaded once per
// process for each of its two sections.
#pragma once

namespace kelvo::pmc {

// The name of the alarm text file, looked up in the application's folder, then the system folder.
inline constexpr const char* alarm_text_file = "kvpmcalm.ini";

// Forgets the loaded texts of both sections, so the next call loads them again (tests).
void reset_alarm_texts();

}  // namespace kelvo::pmc
