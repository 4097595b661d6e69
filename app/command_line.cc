/*
 * Splits the joined arguments at the first blank into a drive prefix and a disc number and leaves
 * both in globals for the rest of the run. Bad input ends the run here, so a caller that gets
 * control back can use both values.
 */
#include "app/command_line.h"

#include "app/console.h"
#include "app/termination.h"
#include "app/text_to_number.h"
#include "areadb/area_file.h"
#include "areadb/failure_locations.h"

namespace cdonline {

using namespace locations;

std::int16_t CdNumber = 0;

namespace {

void MessageBlock(std::string_view text) {
  for (int i = 0; i < 4; ++i) EndLine();
  PrintText(text);
  for (int i = 0; i < 3; ++i) EndLine();
}

}  // namespace

void ParseCommandLine(std::string_view text) {
  // For a text of blanks alone the search gives npos; the minimum turns that into the whole
  // length, so the next test sees an empty text.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.empty()) {
    MessageBlock("Missing command line arguments!");
    EndRun(RunOutcome::kNoCommandLine);
  }
  size_t blank = text.find(' ');
  DrivePrefix = std::string(text.substr(0, blank));
  std::string_view numberText = blank == std::string_view::npos ? "" : text.substr(blank);
  std::optional<std::int16_t> number = RoundToInt16(TextToNumber(numberText));
  if (!number) RaiseFailure(ErrorNumber::kOverflow, kCdNumberOverflow);
  if (*number < 1 || *number > 9999) {
    MessageBlock("Invalid Offline CD number!");
    EndRun(RunOutcome::kInvalidNumber, std::string(numberText.substr(std::min(
                                           numberText.find_first_not_of(' '), numberText.size()))));
  }
  CdNumber = *number;
}

}  // namespace cdonline
