/*
 * Exercises the calculator's automation object over the session bus, with the server in this
 * process and as a program of its own. Client opens a separate connection, claims an object
 * through CreateInstance and from then on addresses the server that answered. In the fixture the
 * server shares the test's thread, so the waits keep the event loop running; a blocking call to it
 * would hold up its own answer. The later tests cover the command-line switches, the service file
 * that lets the bus start the program, and the end of a server once its client is gone.
 */
#include "progbench/auto_proxy.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include <climits>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "progbench/progbench_app.h"
#include "progbench/tests/calculator_support.h"

namespace {

using namespace progbench_test;

// The same text names the bus service that clients first call and the interface of the object at
// kObjectPath, so it appears below both as a destination and as an interface.
const QString kProgId = QStringLiteral("Progbench.Progbench");
const QString kFactory = QStringLiteral("Progbench.Progbench.ClassFactory");
const QString kObjectPath = QStringLiteral("/Progbench");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The build must define the directory as a string literal, as it is joined to the rest at compile
// time.
const QString kProgram = QStringLiteral(NEXORA_BUILD_DIR "/bin/progbench");

/// Waits for a reply while this process's event loop runs, as a server in it must answer.
QDBusMessage Await(const QDBusPendingCall& call, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!call.isFinished() && clock.elapsed() < milliseconds)
    QTest::qWait(5);
  // A call still open after the limit gives a default message, which is of the invalid type and so
  // fails the tests' comparisons with ReplyMessage.
  return call.isFinished() ? call.reply() : QDBusMessage();
}

template <class Condition> bool WaitFor(Condition condition, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds)
    QTest::qWait(10);
  // The condition is asked once more after the loop, so one that came true during the last pause
  // still counts. It runs many times and must bear repeating.
  return condition();
}

bool NameHasOwner(const QString& name) {
  // The bus itself answers this, not the calculator, so the blocking call is no problem with the
  // server in this process. It works for the shared name and for a connection's unique name.
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

/// A client of the calculator on a connection of its own, as the wizard is.
class Client {
public:
  explicit Client(const QString& name)
      : name_(name), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
  ~Client() { Leave(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  /// Creates an object of its own and answers its server's bus name, "" when that failed.
  QString Create() {
    // The shared name may for a moment still lead to a server that already has its client. That
    // one error is worth another try after 20 ms, up to 50 times; any other error fails the test
    // at once.
    for (int attempt = 0; attempt < 50; ++attempt) {
      QDBusMessage reply = Await(bus_.asyncCall(
          QDBusMessage::createMethodCall(kProgId, "/", kFactory, "CreateInstance"), INT_MAX));
      if (reply.type() == QDBusMessage::ReplyMessage) {
        EXPECT_EQ(reply.arguments().value(0).value<QDBusObjectPath>().path(), kObjectPath);
        // The reply's sender is the server's unique name. Keeping it ties later calls to this
        // client's own server even after another process takes the shared name.
        return server_ = reply.service();
      }
      if (reply.errorName() != "Progbench.Progbench.Error.InstanceTaken") {
        ADD_FAILURE() << reply.errorName().toStdString() << ": "
                      << reply.errorMessage().toStdString();
        return "";
      }
      QTest::qWait(20);
    }
    return "";
  }
  QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments = {}) {
    // Needs a successful Create first, which sets the destination.
    QDBusMessage call = QDBusMessage::createMethodCall(server_, path, interface, method);
    call.setArguments(arguments);
    // The bus timeout is put out of the way so that the limit in Await is the one that counts.
    return Await(bus_.asyncCall(call, INT_MAX));
  }
  QVariant Get(const char* property) {
    QDBusMessage reply = Call(kObjectPath, kProperties, "Get", {kProgId, property});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << property;
    // Properties travel wrapped in a D-Bus variant, so the value is unwrapped here. After an error
    // there is no argument, and the caller gets an empty variant besides the failure noted above.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  QDBusMessage Set(const char* property, const QVariant& value) {
    // The reply is returned unchecked, because some tests expect an error from it.
    return Call(kObjectPath, kProperties, "Set",
                {kProgId, property, QVariant::fromValue(QDBusVariant(value))});
  }
  /// Execute with no timeout: it answers when its dialog closes.
  QDBusPendingCall StartExecute() {
    // The pending call is returned instead of awaited, as the test has to operate the dialog
    // before the reply can come.
    return bus_.asyncCall(QDBusMessage::createMethodCall(server_, kObjectPath, kProgId, "Execute"),
                          INT_MAX);
  }
  QDBusMessage Release() { return Call("/", kFactory, "Release"); }
  void Leave() {
    // The destructor calls this again after an explicit Leave; the second call finds no connection
    // and does nothing.
    if (!bus_.isConnected())
      return;
    bus_ = QDBusConnection(QString()); // the connection closes with its last reference
    QDBusConnection::disconnectFromBus(name_);
  }
  const QString& Server() const { return server_; }
  QString UniqueName() const { return bus_.baseService(); }

private:
  QString name_;
  QDBusConnection bus_;
  QString server_;
};

/// The automation server running in this process, reached by a client on another connection.
class AutomationServer : public ::testing::Test {
protected:
  // The members are made in the order hive, application, client and destroyed in reverse. The test
  // registry is therefore in place before the application is made and until it is gone, and the
  // client leaves while the server still exists.
  AutomationServer() : hive_(TestHive()), client_("client") {
    EXPECT_TRUE(app_.InitInstance({"progbench", "-Automation"}));
    EXPECT_FALSE(client_.Create().isEmpty());
  }

  /// The calculator that Execute runs, once it shows.
  CProgbenchDlg* ModalCalculator() {
    CProgbenchDlg* found = nullptr;
    WaitFor(
        [&] { return found = qobject_cast<CProgbenchDlg*>(QApplication::activeModalWidget()); });
    return found;
  }

  uic_test::MachineHive hive_;
  CProgbenchApp app_;
  Client client_;
};

// In the first ID the byte C5 is usage 5 with both flag bits set, hence the changeable interface;
// 3F in the second is usage 63 with neither. Numbers that the data does not name are expected as
// hexadecimal text, such as "0x63" for the channel type, while the model is a number in both
// cases.
TEST_F(AutomationServer, PropertiesReadAndWriteTheModel) {
  struct Case {
    const char* id;
    const char* manufacturer;
    const char* deviceClass;
    const char* usage;
    const char* channelType;
    const char* model;
    bool changeable;
  } cases[] = {
      {"91:23:45:01:02:C5:04:1F", "0x12345", "Temperature sensor", "Field device", "TP/FT-10",
       "0x1F", true},
      {"90:00:01:07:08:3F:63:00", "Corvane", "0x0708", "0x3F", "0x63", "0x00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(client_.Set("ProgramID", QString(c.id)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(client_.Get("ProgramID").toString(), c.id);
    EXPECT_EQ(client_.Get("Manufacturer").toString(), c.manufacturer);
    EXPECT_EQ(client_.Get("Class").toString(), c.deviceClass);
    EXPECT_EQ(client_.Get("Subclass").toString(), c.usage);
    EXPECT_EQ(client_.Get("Transceiver").toString(), c.channelType);
    EXPECT_EQ(client_.Get("ChannelType").toString(), c.channelType);
    EXPECT_EQ(client_.Get("Model").toString(), c.model);
    EXPECT_EQ(client_.Get("ChangeableInterface").toBool(), c.changeable);
    EXPECT_EQ(client_.Get("UseFTP").toBool(), c.changeable);
  }
  // The default ID takes the registered manufacturer.
  client_.Set("ProgramID", QString("9000000000000000"));
  // The manufacturer digits are 004D2, which is 1234 in decimal, written over the zeros of the
  // default.
  EXPECT_EQ(client_.Get("ProgramID").toString(), "90:04:D2:00:00:00:00:00");
  EXPECT_EQ(client_.Get("Manufacturer").toString(), "Registered Maker");
  // The changeable flags are accepted and change nothing.
  EXPECT_EQ(client_.Set("ChangeableInterface", true).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(client_.Set("UseFTP", true).type(), QDBusMessage::ReplyMessage);
  // The default ID has usage byte 00, so a true here could have come only from the two writes
  // above.
  EXPECT_FALSE(client_.Get("ChangeableInterface").toBool());
}

TEST_F(AutomationServer, DataFileVersionIsANumberOnlyWhenAllDigits) {
  EXPECT_EQ(client_.Get("DataFileVersion").toInt(), 12);
  app_.Manager().SetDataFileVersion("1.2");
  // The dot makes the version something other than a plain number, and it reads as 0 although the
  // manager keeps the text.
  EXPECT_EQ(client_.Get("DataFileVersion").toInt(), 0);
  client_.Set("DataFileVersion", 7);
  // The number put over the bus is stored in the manager as text.
  EXPECT_EQ(app_.Manager().GetDataFileVersion(), "7");
  EXPECT_EQ(client_.Get("DataFileVersion").toInt(), 7);
}

TEST_F(AutomationServer, VisibleShowsAndHidesTheObjectsWindow) {
  EXPECT_FALSE(client_.Get("Visible").toBool());
  // The window exists before it is first shown, so its handle is already there while Visible is
  // false.
  EXPECT_NE(client_.Get("SPIDHWND").toInt(), 0);
  client_.Set("ProgramID", QString("90:00:01:00:00:00:04:00"));
  client_.Set("Visible", true);
  EXPECT_TRUE(client_.Get("Visible").toBool());
  CProgbenchDlg* window = nullptr;
  // Hidden calculators are skipped, as the object's window is a top-level widget whether it shows
  // or not.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<CProgbenchDlg*>(w); dialog && dialog->isVisible())
      window = dialog;
  ASSERT_TRUE(window);
  // The ID was put while the window was hidden, so this checks that showing it brings the controls
  // up to date with the model.
  EXPECT_EQ(TextOf(*window, 1012), "90:00:01:00:00:00:04:00") << "it shows the ID put";
  EXPECT_EQ(TextOf(*window, 1009), "TP/FT-10");
  client_.Set("Visible", false);
  EXPECT_FALSE(client_.Get("Visible").toBool());
}

TEST_F(AutomationServer, ReadOnlyPropertiesAreRefused) {
  client_.Set("ProgramID", QString("90:00:01:00:00:00:04:00"));
  for (const char* property :
       {"Manufacturer", "Class", "Subclass", "Transceiver", "Model", "ChannelType"}) {
    QDBusMessage reply = client_.Set(property, QString("x"));
    EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.PropertyReadOnly") << property;
  }
  EXPECT_EQ(client_.Set("SPIDHWND", 5).errorName(), "org.freedesktop.DBus.Error.PropertyReadOnly");
  // A refused write must also leave the model as it was, not just report the error.
  EXPECT_EQ(client_.Get("ProgramID").toString(), "90:00:01:00:00:00:04:00");
}

TEST_F(AutomationServer, ExecuteAnswersTrueWhenTheCalculatorIsConfirmed) {
  client_.Set("ProgramID", QString("90:00:01:00:00:00:00:00"));
  // From here the dialog and the test share one thread: the waits below let the dialog open, and
  // the reply stays pending until a button closes it.
  QDBusPendingCall execute = client_.StartExecute();
  CProgbenchDlg* calculator = ModalCalculator();
  ASSERT_TRUE(calculator);
  // While the dialog is open the call waits, and the server still answers.
  QTest::qWait(100);
  EXPECT_FALSE(execute.isFinished());
  EXPECT_EQ(client_.Get("ProgramID").toString(), "90:00:01:00:00:00:00:00");
  EXPECT_EQ(TextOf(*calculator, 1001), "Corvane") << "the calculator starts from the ID put";
  Choose(*calculator, 1009, "TP/FT-10");
  // Button 1 is the one that confirms; button 2, used in the next test, cancels.
  Control<QPushButton>(*calculator, 1)->click();
  QDBusMessage reply = Await(execute);
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(reply.arguments().value(0).toBool());
  // Choosing the channel type changed the seventh pair from 00 to 04, and the other digits stayed.
  EXPECT_EQ(client_.Get("ProgramID").toString(), "90:00:01:00:00:00:04:00");
  EXPECT_NE(client_.Get("SPIDHWND").toInt(), 0) << "the object has its hidden window again";
}

TEST_F(AutomationServer, ExecuteAnswersFalseWhenTheCalculatorIsCancelled) {
  client_.Set("ProgramID", QString("90:00:01:00:00:00:00:00"));
  QDBusPendingCall execute = client_.StartExecute();
  CProgbenchDlg* calculator = ModalCalculator();
  ASSERT_TRUE(calculator);
  Choose(*calculator, 1009, "TP/FT-10");
  Control<QPushButton>(*calculator, 2)->click();
  QDBusMessage reply = Await(execute);
  // Cancelling is no error on the bus: the reply is an ordinary one that carries false.
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  EXPECT_FALSE(reply.arguments().value(0).toBool());
  // What the dialog composed while it was open stays with the model.
  EXPECT_EQ(client_.Get("ProgramID").toString(), "90:00:01:00:00:00:04:00");
}

TEST_F(AutomationServer, TheObjectIsItsClientsAlone) {
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
  ASSERT_TRUE(other.isConnected());
  // The second connection calls the server by its unique name, so the request reaches this very
  // server although its shared name is free.
  QDBusMessage taken = Await(other.asyncCall(
      QDBusMessage::createMethodCall(client_.Server(), "/", kFactory, "CreateInstance"), INT_MAX));
  EXPECT_EQ(taken.errorName(), "Progbench.Progbench.Error.InstanceTaken");
  QDBusMessage release = Await(
      other.asyncCall(QDBusMessage::createMethodCall(client_.Server(), "/", kFactory, "Release")));
  EXPECT_EQ(release.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
  // No ID was put in this test, so the object still has the default with the registered
  // manufacturer, which shows that the refused Release did not end it.
  EXPECT_EQ(client_.Get("ProgramID").toString().toStdString(), "90:04:D2:00:00:00:00:00")
      << "the object is still there";
  QDBusConnection::disconnectFromBus("other");
  EXPECT_FALSE(NameHasOwner(kProgId)) << "the name is free for the next client's own server";
}

TEST_F(AutomationServer, TheServerEndsWhenItsClientLeaves) {
  // The spy must exist before the client leaves, or the signal could be missed.
  QSignalSpy ended(&app_, &CProgbenchApp::serverEnded);
  client_.Leave();
  // The server learns of the departure through the bus some time later, so the test waits for the
  // signal.
  EXPECT_TRUE(WaitFor([&] { return ended.count() == 1; }));
}

TEST_F(AutomationServer, TheServerEndsWhenItsClientReleasesIt) {
  QSignalSpy ended(&app_, &CProgbenchApp::serverEnded);
  EXPECT_EQ(client_.Release().type(), QDBusMessage::ReplyMessage);
  // No further wait here: by the time the reply to Release has arrived, the server must already
  // have announced its end.
  EXPECT_EQ(ended.count(), 1);
}

// The program itself, as the bus starts it.

int RunProgram(const QStringList& arguments) {
  // A program that hangs, fails to start or crashes gives -1, so it cannot be mistaken for a run
  // that ended with code 0.
  QProcess program;
  program.start(kProgram, arguments);
  if (!program.waitForFinished(20000))
    return -1;
  return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

std::string ReadServiceFile() {
  // A file that does not exist reads as an empty text, which fails the comparison without a
  // special case.
  std::ifstream in(CProgbenchApp::ServiceFilePath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AutomationRegistration, TheSwitchesWriteAndRemoveTheServiceFile) {
  const std::string path = CProgbenchApp::ServiceFilePath();
  // This stops the test before anything is written unless the path starts with the data folder
  // from the environment, so a run outside the test setup does not touch the user's own service
  // files.
  ASSERT_EQ(path.rfind(std::getenv("XDG_DATA_HOME"), 0), 0u) << "a test data folder";
  ASSERT_FALSE(plat::FileExists(path));
  EXPECT_EQ(RunProgram({"/regserver"}), 0);
  EXPECT_EQ(ReadServiceFile(), "# Corvane Standard Program ID Calculator\n[D-BUS Service]\n"
                               "Name=Progbench.Progbench\nExec=\"" +
                                   plat::CanonicalPath(kProgram.toStdString()) +
                                   "\" -Automation\n");
  // Registering used a slash and this uses a dash, so both forms of a switch are tried on the real
  // program.
  EXPECT_EQ(RunProgram({"-Unregserver"}), 0);
  EXPECT_FALSE(plat::FileExists(path));
}

TEST(AutomationRegistration, AStandAloneStartRegistersAndShowsTheCalculator) {
  uic_test::MachineHive hive(TestHive());
  std::string shownId;
  // The handler is set up before the start, because InitInstance does not return until the modal
  // calculator closes. Rejecting the dialog in the handler is what lets the test go on.
  uic_test::WhenModalShows([&](QDialog& calculator) {
    shownId = TextOf(calculator, 1012);
    calculator.reject();
  });
  CProgbenchApp app;
  EXPECT_FALSE(app.InitInstance({"progbench"})) << "the program ends when the dialog closes";
  EXPECT_EQ(shownId, "90:04:D2:00:00:00:00:00");
  // Besides proving the registration, this removes the service file that the start wrote.
  EXPECT_TRUE(app.UnregisterServer()) << "the start registered the server";
}

// A switch is one dash or slash followed by the exact word in any case. A path that ends in the
// word, a longer word and a double dash do not count, and neither does the first argument, which
// is the program's own name.
TEST(AutomationRegistration, SwitchesAreWholeArguments) {
  struct Case {
    QStringList arguments;
    bool regserver;
  } cases[] = {
      {{"progbench", "/regserver"}, true},      {{"progbench", "-REGSERVER"}, true},
      {{"progbench", "/srv/Regserver"}, false}, {{"progbench", "-Regservers"}, false},
      {{"progbench", "--Regserver"}, false},    {{"/Regserver"}, false}, // the program's own name
  };
  for (const Case& c : cases)
    EXPECT_EQ(CProgbenchApp::HasSwitch(c.arguments, "Regserver"), c.regserver)
        << c.arguments.join(' ').toStdString();
}

TEST(AutomationProcesses, TwoClientsEachGetACalculatorOfTheirOwn) {
  // The service file must be there before the first Create, since the bus reads from it how to
  // start the program when nobody owns the name.
  ASSERT_EQ(RunProgram({"-Regserver"}), 0);
  Client first("first"), second("second");
  const QString one = first.Create(), two = second.Create();
  ASSERT_FALSE(one.isEmpty());
  ASSERT_FALSE(two.isEmpty());
  EXPECT_NE(one, two);
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  // The bus reports the process behind each unique name, which tells two servers apart from two
  // objects in one process.
  const uint pidOne = bus->servicePid(one), pidTwo = bus->servicePid(two);
  EXPECT_NE(pidOne, pidTwo) << "a process each";
  // A server with this process's ID would mean that the bus had not started the program at all.
  EXPECT_NE(pidOne, static_cast<uint>(getpid()));
  first.Set("ProgramID", QString("90:00:01:00:00:00:00:00"));
  second.Set("ProgramID", QString("90:00:00:00:00:00:04:00"));
  // Each client put a different ID, so reading them back shows that the two models are separate.
  EXPECT_EQ(first.Get("Manufacturer").toString(), "Corvane");
  EXPECT_EQ(second.Get("ProgramID").toString(), "90:00:00:00:00:00:04:00");
  EXPECT_EQ(second.Get("Transceiver").toString(), "TP/FT-10");

  EXPECT_EQ(first.Release().type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(WaitFor([&] { return !NameHasOwner(one); })) << "released, its server ends";
  // Ending the first server must not take the second with it; that one lives until its own client
  // leaves.
  EXPECT_TRUE(NameHasOwner(two));
  second.Leave();
  EXPECT_TRUE(WaitFor([&] { return !NameHasOwner(two); })) << "left, its server ends";
}

TEST(AutomationProcesses, AServerWhoseClientLeavesEndsCleanly) {
  // The server is started directly and not through the bus, because the test needs its exit
  // status, which it can get only for its own child process.
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedChannels);
  server.start(kProgram, {"-Automation"});
  // Without this wait the first call could come before the server owns the name.
  ASSERT_TRUE(WaitFor([] { return NameHasOwner(kProgId); }));
  {
    // The inner block ends the client's life, and its destructor closes the connection; that
    // departure is what the server must react to by exiting.
    Client client("client");
    ASSERT_FALSE(client.Create().isEmpty());
    EXPECT_EQ(client.Get("DataFileVersion").toInt(), 12);
  }
  ASSERT_TRUE(server.waitForFinished(20000));
  // A crash on the way out would also end the process, so the kind of exit is checked as well as
  // the code.
  EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(server.exitCode(), 0);
}

} // namespace
