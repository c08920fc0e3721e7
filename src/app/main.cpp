#include <cstdio>

#include "db/connection.hpp"

int main() {
  std::printf("ハルボ (SQLite %s)\n", harvo::db::sqlite_version().c_str());
  return 0;
}
