// Which print jobs are taken, when the list is asked for, what prints at the
// customer and how the printer's state reads.
#include <gtest/gtest.h>

#include "session/print_rules.h"

namespace vv::session {
namespace {

// Feeds literal job ids, file names, cycle numbers and JSON to the print rules and compares each
// answer with a fixed value. The tests share no state, so they can run in any order. The JSON
// cases pin down what a missing or mistyped field turns into, since the reader gets a fallback
// text instead of an error.
TEST(PrintRules, OnlyThirtySixHexDigitsOrHyphensNameAJob) {
  EXPECT_TRUE(valid_print_job_id("0123abcd-0000-4000-8000-00000000000F"));
  EXPECT_FALSE(valid_print_job_id("0123abcd-0000-4000-8000-00000000000"));
  EXPECT_FALSE(valid_print_job_id("0123abcd-0000-4000-8000-00000000000FF"));
  EXPECT_FALSE(valid_print_job_id("0123abcd-0000-4000-8000-00000000000g"));
  EXPECT_FALSE(valid_print_job_id("..\\..\\..\\..\\..\\..\\..\\..\\x.pdf"));
  EXPECT_EQ(print_job_title(nlohmann::json{{"fileName", "Račun"}}), "Račun");
  EXPECT_EQ(print_job_title(nlohmann::json{{"fileName", 5}}), "dokument");
  EXPECT_EQ(print_job_title(nlohmann::json::object()), "dokument");
}

// Cycles 1 and 40 ask, 41 and 43 do not, and 44 does, which fits multiples of four once 40 is
// passed.
TEST(PrintRules, TheListIsAskedEveryCycleThenEveryFourth) {
  EXPECT_FALSE(print_list_cycle(0));
  EXPECT_TRUE(print_list_cycle(1));
  EXPECT_TRUE(print_list_cycle(40));
  EXPECT_FALSE(print_list_cycle(41));
  EXPECT_FALSE(print_list_cycle(43));
  EXPECT_TRUE(print_list_cycle(44));
}

// The extension matches in either case, must end the name and needs at least one character before
// it.
TEST(PrintRules, OnlyPdfNames) {
  EXPECT_TRUE(pdf_file_name("Porocilo.PDF"));
  EXPECT_FALSE(pdf_file_name("porocilo.pdfx"));
  EXPECT_FALSE(pdf_file_name(".pdf"));
  EXPECT_TRUE(pdf_file_name("a.pdf"));
}

TEST(PrintRules, ThePrinterStateReadsByKey) {
  EXPECT_EQ(printer_status_text(nlohmann::json{{"installed", true}}),
            "»Velostran Printer« deluje (gonilnik ?, čaka izpisov: 0).");
  // A negative count is printed as it stands.
  EXPECT_EQ(printer_status_text(nlohmann::json{{"installed", true}, {"driverName", "PDF"}, {"pendingJobs", -2}}),
            "»Velostran Printer« deluje (gonilnik PDF, čaka izpisov: -2).");
  // This number is 2^64 - 1, too large for a signed 64-bit integer, and it reads as 0, the same as
  // a missing count.
  EXPECT_EQ(printer_status_text(nlohmann::json{{"installed", true}, {"pendingJobs", 18446744073709551615ull}}),
            "»Velostran Printer« deluje (gonilnik ?, čaka izpisov: 0).");
  EXPECT_EQ(printer_status_text(nlohmann::json{{"installed", false}, {"setupError", "Ni gonilnika."}}),
            "»Velostran Printer« ne deluje: Ni gonilnika.");
  EXPECT_EQ(printer_status_text(nullptr), "»Velostran Printer« ne deluje: neznan vzrok");
}

TEST(PrintRules, ThePrinterStateIsTheResultsDataObject) {
  // In nlohmann::json a braced list of pairs that start with a string becomes an object, hence the
  // doubled braces.
  const nlohmann::json works = {{"data", {{"installed", true}, {"driverName", "VV PDF"}, {"pendingJobs", 3}}}};
  EXPECT_EQ(printer_status_text(works), "»Velostran Printer« deluje (gonilnik VV PDF, čaka izpisov: 3).");
  const nlohmann::json broken = {{"data", {{"installed", false}, {"setupError", "Gonilnik manjka."}}}};
  EXPECT_EQ(printer_status_text(broken), "»Velostran Printer« ne deluje: Gonilnik manjka.");
  EXPECT_EQ(printer_status_text(nlohmann::json{{"data", nullptr}}), "»Velostran Printer« ne deluje: neznan vzrok");
  EXPECT_EQ(printer_status_text(nlohmann::json::object()), "»Velostran Printer« ne deluje: neznan vzrok");
}

}  // namespace
}  // namespace vv::session
