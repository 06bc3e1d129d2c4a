#include "support/tools.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/run_record.h"

namespace support {

namespace {

bool environmentIs(const char* name, const char* value) {
  const char* text = std::getenv(name);
  return text != nullptr && std::strcmp(text, value) == 0;
}

}  // namespace

bool sanitizedGame() {
  return environmentIs("BC_SANITIZED", "1");
}

bool inCi() {
  return environmentIs("CI", "true");
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

bool haveTerminfoEntry(const std::string& term) {
  return std::system(("infocmp '" + term + "' >/dev/null 2>&1").c_str()) == 0;
}

void recordSkip(const std::string& tool) {
  const std::string folder = runFolder("skipped");
  if (folder.empty()) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::ofstream(folder + "/" + tool, std::ios::app)
      << (test ? std::string(test->test_suite_name()) + "." + test->name() : "?") << "\n";
}

}  // namespace support
