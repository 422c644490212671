#include "TestServer.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace orv::testing {

std::string TestServerSocket() {
  const char* dir = std::getenv("TARNBY_TEST_PGDIR");
  if (!dir || !*dir) return {};
  // The script takes a private folder when the build folder's path is too
  // long for a socket or out of the server user's reach, and names it here.
  std::ifstream moved(std::string(dir) + "/socket-dir");
  std::string other;
  if (moved && std::getline(moved, other) && !other.empty()) return other;
  return dir;
}

std::string ServerUri(const std::string& name) {
  return "postgresql:///" + name + "?host=" + TestServerSocket();
}

std::string ServerAdmin(const std::string& sql, const std::string& name) {
  const std::string socket = TestServerSocket();
  if (socket.empty()) throw std::runtime_error("no test server (TARNBY_TEST_PGDIR is not set)");
  PGconn* h = PQconnectdb(ServerUri(name).c_str());
  if (PQstatus(h) != CONNECTION_OK) {
    const std::string why = PQerrorMessage(h);
    PQfinish(h);
    throw std::runtime_error("cannot reach the test server: " + why);
  }
  PQsetNoticeProcessor(h, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
  PGresult* r = PQexec(h, sql.c_str());
  const auto status = PQresultStatus(r);
  std::string out;
  if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
  const std::string why = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(h);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(sql + ": " + why);
  }
  return out;
}

std::string NewServerDatabase(const std::string& name) {
  // Server names: lower case letters, digits and '_', at most 63 bytes.
  std::string db;
  for (char c : name) {
    db += std::isalnum(static_cast<unsigned char>(c))
              ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
              : '_';
  }
  if (db.size() > 50) db = db.substr(0, 40) + "_" + std::to_string(std::hash<std::string>{}(db) % 1000000000);
  ServerAdmin("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
  ServerAdmin("CREATE DATABASE " + db);
  return ServerUri(db);
}

std::vector<RefusedUri> RefusedServerUris() {
  const std::string socket = TestServerSocket();
  return {
      {"postgresql://%zz/x", "connection URI"},
      {"postgresql:///nosuchdb?host=" + socket, "no such database"},
      {"postgresql:///x?host=/nonexistent/folder", "cannot be reached"},
      {"postgresql://someone:Hunter22@localhost/x", "holds a password"},
  };
}

}  // namespace orv::testing
