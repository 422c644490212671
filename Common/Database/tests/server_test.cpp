// What only a server has: connection URIs and their failures, row locks
// between users, a connection lost and found again.
#include "TestDb.h"

namespace orv::db::testing {
namespace {

class ServerTest : public DbTest {
 protected:
  std::string MakeClaimants() {
    const std::string uri = PathOf("c");
    DatabasePtr db = CreateDatabase(uri);
    FieldDef id = F("ID", FieldType::Long);
    id.auto_increment = true;
    db->CreateTable("CLAIMANT", {id, F("SURNAME", FieldType::Text, 40), F("AGE", FieldType::Integer)});
    for (const char* s : {"Smith", "Jones"}) {
      db->Execute("INSERT INTO CLAIMANT (SURNAME, AGE) VALUES (?, ?)", {s, 60});
    }
    return uri;
  }
  static std::string DbName(const std::string& uri) {
    return uri.substr(14, uri.find('?') - 14);
  }
  // Ends every other connection to the database, as a restarted server would.
  static void LoseConnections(const std::string& uri) {
    orv::testing::ServerAdmin(
        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = '" +
        DbName(uri) + "' AND pid <> pg_backend_pid()");
  }
};

TEST_P(ServerTest, BadConnectionsAreRefusedNamingTheServerNeverThePassword) {
  const std::string empty = PathOf("empty");
  std::vector<orv::testing::RefusedUri> cases = orv::testing::RefusedServerUris();
  cases.push_back({"postgresql:///x?host=" + orv::testing::TestServerSocket() + "&password=Hunter22",
                   "holds a password"});
  cases.push_back({empty, "not a database of this system"});
  for (const orv::testing::RefusedUri& c : cases) {
    SCOPED_TRACE(c.uri);
    const std::string d = DescriptionOf([&] { OpenDatabase(c.uri); });
    EXPECT_EQ(ErrorOf([&] { OpenDatabase(c.uri); }), dberr::kCannotOpen);
    EXPECT_NE(d.find(c.says), std::string::npos) << d;
    EXPECT_EQ(d.find("Hunter22"), std::string::npos) << d;
  }
  // A failed open made nothing on the server.
  EXPECT_EQ(orv::testing::ServerAdmin(
                "SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace",
                DbName(empty)),
            "0");
}

TEST_P(ServerTest, ARowLockThatOutlastsTheWaitIsCurrentlyLocked) {
  const std::string uri = MakeClaimants();
  OpenOptions quick;
  quick.busy_timeout_ms = 100;
  DatabasePtr a = OpenDatabase(uri);
  DatabasePtr b = OpenDatabase(uri, quick);
  a->BeginTrans();
  a->Execute("UPDATE CLAIMANT SET AGE = 61 WHERE ID = 1");
  // The server locks rows: the other row is free, the same one waits and fails.
  EXPECT_EQ(b->Execute("UPDATE CLAIMANT SET AGE = 62 WHERE ID = 2"), 1);
  EXPECT_EQ(ErrorOf([&] { b->Execute("UPDATE CLAIMANT SET AGE = 63 WHERE ID = 1"); }),
            dberr::kCurrentlyLocked);
  a->CommitTrans();
  EXPECT_EQ(b->OpenRecordset("SELECT SUM(AGE) FROM CLAIMANT", RecordsetType::Snapshot)->Field(0),
            Value(123));
}

TEST_P(ServerTest, AFailedTransactionIsNeverReportedAsSaved) {
  const std::string uri = MakeClaimants();
  DatabasePtr a = OpenDatabase(uri);
  a->BeginTrans();
  a->Execute("UPDATE CLAIMANT SET AGE = 70 WHERE ID = 1");
  EXPECT_EQ(ErrorOf([&] { a->Execute("UPDATE CLAIMANT SET AGE = 40000 WHERE ID = 2"); }), 3349);
  EXPECT_NE(ErrorOf([&] { a->CommitTrans(); }), 0);
  EXPECT_EQ(a->OpenRecordset("SELECT AGE FROM CLAIMANT WHERE ID = 1", RecordsetType::Snapshot)
                ->Field(0),
            Value(60));
}

TEST_P(ServerTest, ALostConnectionIsReportedAndTheNextActionConnectsAgain) {
  const std::string uri = MakeClaimants();
  DatabasePtr a = OpenDatabase(uri);
  RecordsetPtr rs = a->OpenRecordset("CLAIMANT", RecordsetType::Dynaset);
  rs->Edit();
  rs->SetField("SURNAME", "Typed");
  LoseConnections(uri);
  try {
    rs->Update();
    ADD_FAILURE() << "saved over a lost connection";
  } catch (const OrvError& e) {
    EXPECT_EQ(e.Number(), dberr::kConnectionLost) << e.Description();
    EXPECT_NE(e.Description().find(DbName(uri)), std::string::npos) << e.Description();
  }
  // Nothing was saved; the entry is still in hand and the next try saves it.
  EXPECT_EQ(rs->Field("SURNAME").AsText(), "Typed");
  rs->Update();
  EXPECT_EQ(a->OpenRecordset("SELECT SURNAME FROM CLAIMANT WHERE ID = 1", RecordsetType::Snapshot)
                ->Field(0)
                .AsText(),
            "Typed");
}

// A transaction whose connection went is never half kept: its later
// statements do not run on a new connection of their own, and once it has
// been rolled back the next action connects again.
TEST_P(ServerTest, AConnectionLostInsideATransactionKeepsNoneOfIt) {
  const std::string uri = MakeClaimants();
  DatabasePtr a = OpenDatabase(uri);
  a->BeginTrans();
  a->Execute("UPDATE CLAIMANT SET AGE = 70 WHERE ID = 1");
  LoseConnections(uri);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ErrorOf([&] { a->Execute("UPDATE CLAIMANT SET AGE = 71 WHERE ID = 2"); }),
              dberr::kConnectionLost);
  }
  EXPECT_EQ(ErrorOf([&] { a->CommitTrans(); }), dberr::kConnectionLost);
  a->Rollback();
  EXPECT_EQ(a->OpenRecordset("SELECT SUM(AGE) FROM CLAIMANT", RecordsetType::Snapshot)->Field(0),
            Value(120));
  // A lost connection outside a transaction does not keep the next one from
  // beginning.
  LoseConnections(uri);
  EXPECT_EQ(ErrorOf([&] { a->Execute("UPDATE CLAIMANT SET AGE = 72 WHERE ID = 2"); }),
            dberr::kConnectionLost);
  a->BeginTrans();
  a->Execute("UPDATE CLAIMANT SET AGE = 72 WHERE ID = 2");
  a->CommitTrans();
  EXPECT_EQ(a->OpenRecordset("SELECT SUM(AGE) FROM CLAIMANT", RecordsetType::Snapshot)->Field(0),
            Value(132));
}

// An index carries the table's key for the keyset recordsets' key query,
// beside its own fields: callers see only those, and it stays when the table
// is made again for a field added in place.
TEST_P(ServerTest, AnIndexCarriesTheKeyUnseenAndKeepsItWhenTheTableIsMadeAgain) {
  const std::string uri = MakeClaimants();
  DatabasePtr db = OpenDatabase(uri);
  db->CreateIndex("CLAIMANT", IndexDef{"BySurname", {"SURNAME", "AGE"}});
  db->CreateIndex("CLAIMANT", IndexDef{"ByID", {"ID"}});
  const auto definitions = [&] {
    return orv::testing::ServerAdmin(
        "SELECT string_agg(indexdef, ' | ' ORDER BY indexname) FROM pg_indexes "
        "WHERE tablename = 'claimant'",
        DbName(uri));
  };
  const auto summary = [&] {
    std::string s;
    for (const IndexDef& ix : db->Indexes("CLAIMANT")) {
      s += ix.name + "(";
      for (const std::string& f : ix.fields) s += f + (&f == &ix.fields.back() ? "" : ",");
      s += ") ";
    }
    return s;
  };
  const std::string before = definitions();
  EXPECT_NE(before.find("(surname, age) INCLUDE (id)"), std::string::npos) << before;
  EXPECT_EQ(before.find("(id) INCLUDE"), std::string::npos) << before;
  EXPECT_EQ(summary(), "PrimaryKey(ID) ByID(ID) BySurname(SURNAME,AGE) ");

  // A field added in the middle: the table is made again, indexes and all.
  FieldDef town = F("TOWN", FieldType::Text, 20);
  town.ordinal = 1;
  db->CreateField("CLAIMANT", town);
  const std::string after = definitions();
  EXPECT_NE(after.find("(surname, age) INCLUDE (id)"), std::string::npos) << after;
  EXPECT_EQ(summary(), "PrimaryKey(ID) ByID(ID) BySurname(SURNAME,AGE) ");

  // The ordered keyset reads its rows in the index's order.
  RecordsetPtr rs = db->OpenRecordset("SELECT * FROM CLAIMANT ORDER BY SURNAME DESC",
                                      RecordsetType::Dynaset);
  EXPECT_EQ(rs->Field("SURNAME"), Value("Smith"));
  rs->MoveLast();
  EXPECT_EQ(rs->Field("SURNAME"), Value("Jones"));
}

TEST(ServerNames, MessagesAndSettingsNeverHoldThePassword) {
  struct Case {
    const char* path;
    const char* display;
    bool password;
    const char* without;
  };
  const Case cases[] = {
      {"/srv/TARNBY.db", "/srv/TARNBY.db", false, "/srv/TARNBY.db"},
      {"postgresql://clerk:Hunter22@db.office:5433/claims?sslmode=require",
       "the database 'claims' on the server 'db.office:5433'", true,
       "postgresql://clerk@db.office:5433/claims?sslmode=require"},
      {"postgresql:///claims?host=/run/pg&password=Hunter22&sslmode=disable",
       "the database 'claims' on the server '/run/pg'", true,
       "postgresql:///claims?host=/run/pg&sslmode=disable"},
      {"postgres://db.office/claims", "the database 'claims' on the server 'db.office'", false,
       "postgres://db.office/claims"},
      {"postgresql://%zz/x", "the connection URI given", false, "postgresql://%zz/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DisplayName(c.path), c.display);
    EXPECT_EQ(HoldsPassword(c.path), c.password);
    EXPECT_EQ(WithoutPassword(c.path), c.without);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerTest, ::testing::Values(Engine::Server), EngineName);

}  // namespace
}  // namespace orv::db::testing
