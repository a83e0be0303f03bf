// The download's folder under the temporary folder: a file in its way fails
// the download with the system's own words, before anything is asked of the
// server.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "device/page_workers.h"
#include "support/temp_dir.h"

namespace vv::device {
namespace {

// Points the process's temporary folder at a fresh folder for one test.
class TempFolder {
 public:
  TempFolder() : dir_(testing_support::make_temp_dir(L"prenosi")) {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t old[MAX_PATH + 1] = {};
      saved_.push_back(GetEnvironmentVariableW(name, old, MAX_PATH + 1) ? std::wstring(old) : std::wstring());
      SetEnvironmentVariableW(name, dir_.c_str());
    }
  }
  ~TempFolder() {
    SetEnvironmentVariableW(L"TMP", saved_[0].empty() ? nullptr : saved_[0].c_str());
    SetEnvironmentVariableW(L"TEMP", saved_[1].empty() ? nullptr : saved_[1].c_str());
    testing_support::remove_tree(dir_);
  }
  const std::wstring& dir() const { return dir_; }

 private:
  std::wstring dir_;
  std::vector<std::wstring> saved_;
};

TEST(DownloadFolder, AFileInTheWayFailsWithTheSystemsText) {
  // The file sits where the product folder or its "Prenosi" belongs.
  for (const wchar_t* blocker : {L"VelostranVuvi", L"VelostranVuvi\\Prenosi"}) {
    TempFolder temp;
    ASSERT_TRUE(files::create_dirs(files::parent(files::join(temp.dir(), blocker))));
    ASSERT_TRUE(files::write_all(files::join(temp.dir(), blocker), "x").ok());
    ASSERT_EQ(downloads_folder(), files::join(files::join(temp.dir(), L"VelostranVuvi"), L"Prenosi"));

    const Result<std::string> r = download_file_thread(nullptr, "dev-1", "C:\\a.txt", "a.txt");
    ASSERT_FALSE(r.ok());
    const Error& e = r.error();
    EXPECT_NE(e.sys_code, 0u);
    EXPECT_FALSE(e.message.empty());
    EXPECT_EQ(e.message, files::system_message(e.sys_code));
  }
}

}  // namespace
}  // namespace vv::device
