#pragma once
// Makes a locale whose decimal separator is a comma the process locale for
// the life of the object. The locale is compiled into a private folder of
// the test's temp directory, so the machine needs no generated locales.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace Orvex {
namespace Effects {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    std::string pattern = ::testing::TempDir() + "orvexLocaleXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    _folder = pattern;
    const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + _folder + "/de_DE' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(_folder + "/de_DE")) return;
    setenv("LOCPATH", _folder.c_str(), 1);
    _active = std::setlocale(LC_ALL, "de_DE") != nullptr;
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!_folder.empty()) std::filesystem::remove_all(_folder);
  }
  // True once the comma locale is the process locale.
  bool Active() const { return _active && std::string(std::localeconv()->decimal_point) == ","; }

 private:
  std::string _folder;
  bool _active = false;
};

}  // namespace Effects
}  // namespace Orvex
