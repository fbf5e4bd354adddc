// Saving keeps the file what it was, on real files: mode, owner, links,
// attributes, and the old bytes whenever a save fails. Run as root, the
// cases of other users are played with the effective id of "nobody".
#include "common/scratchmount.h"
#include "common/testenv.h"

#include "core/filesave.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <grp.h>

#include <vector>

namespace {

// Saves to real files with FileSave::WriteFile and checks the reported result, the bytes and what
// lstat says afterwards. A case first builds its file, then gives up root's rights if permission
// bits have to count, then saves and compares. The inode tells how the save was done: a replaced
// file has a new one, a file written in place keeps its own. Cases that need root, another user's
// rights or a scratch mount skip themselves where these cannot be had.
constexpr uid_t kNobody = 65534;

// An unreadable file gives a marker text, so that it cannot be mistaken for an empty one.
QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Uses lstat, so a symbolic link is reported as a link and not as its target. If the path does not
// exist, the zeroed structure comes back.
struct stat statOf(const QString &path)
{
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st;
}

// Root acts as "nobody" (without root's groups) for the length of a case,
// so that permission bits count.
struct ActAsNobody
{
  // Set only when the whole switch worked. Callers read it to decide on a skip, the destructor to
  // know that there is something to undo.
  bool active = false;
  std::vector<gid_t> groups;
  // Does nothing for an ordinary user, who is bound by permission bits already. That is why
  // callers treat an inactive switch as a problem only when they run as root.
  void start()
  {
    if (::geteuid() != 0)
      return;
    // The first call, with size 0, only returns the number of groups. The second fills the list
    // for the destructor.
    groups.resize(size_t(::getgroups(0, nullptr)));
    groups.resize(size_t(::getgroups(int(groups.size()), groups.data())));
    // The user id goes last: once it is given up, the process may no longer change its groups.
    active = ::setgroups(0, nullptr) == 0 && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  }
  ~ActAsNobody()
  {
    // The reverse order of start(): root's user id comes back first, because setting the group and
    // the group list needs it.
    if (active) {
      ::seteuid(0);
      ::setegid(0);
      ::setgroups(groups.size(), groups.data());
    }
  }
};

} // namespace

Q_DECLARE_METATYPE(FileSave::Method)
Q_DECLARE_METATYPE(FileSave::Failure)

class TestFileSave : public QObject
{
  Q_OBJECT

private slots:
  void save_keepsTheFile_data();
  void save_keepsTheFile();
  void save_rootKeepsModeAndOwner();
  void readOnly_noWriteBits_forEveryone_data();
  void readOnly_noWriteBits_forEveryone();
  void save_fullFileSystem_keepsOldBytes_data();
  void save_fullFileSystem_keepsOldBytes();
  void save_readOnlyFileSystem_isReadOnly();
};

void TestFileSave::save_keepsTheFile_data()
{
  QTest::addColumn<QString>("kind");
  QTest::addColumn<FileSave::Method>("method");
  QTest::addColumn<FileSave::Failure>("failure");
  using M = FileSave::Method;
  using F = FileSave::Failure;
  QTest::newRow("new file") << QStringLiteral("new") << M::Created << F::None;
  QTest::newRow("plain file: replaced, mode and attributes kept") << QStringLiteral("plain") << M::Replaced << F::None;
  // Replacing the file would give this name a new inode and leave the other name with the old
  // bytes.
  QTest::newRow("second hard link: in place") << QStringLiteral("hardlink") << M::InPlace << F::None;
  QTest::newRow("symbolic link: target written") << QStringLiteral("symlink") << M::Replaced << F::None;
  QTest::newRow("dangling link: target made") << QStringLiteral("dangling") << M::Created << F::None;
  // No new file can be made beside the old one, so writing into it is the only way left.
  QTest::newRow("folder not writable: in place") << QStringLiteral("rofolder") << M::InPlace << F::None;
  // The method here is only a filler, since a failed save returns before the method is compared.
  QTest::newRow("file not writable: refused") << QStringLiteral("rofile") << M::Replaced << F::ReadOnly;
  // "nobody" cannot give a new file the group 0, so a replacement would lose the group. Writing in
  // place keeps it.
  QTest::newRow("group of another: in place") << QStringLiteral("othergroup") << M::InPlace << F::None;
}

void TestFileSave::save_keepsTheFile()
{
  QFETCH(QString, kind);
  QFETCH(FileSave::Method, method);
  QFETCH(FileSave::Failure, failure);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Everyone may pass through, so that "nobody" reaches the files.
  QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
  // The "rofolder" case leaves the folder at 0555, and an ordinary user could not delete its
  // contents then. The guard gives the write bit back before dir is removed.
  const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(dir.path()).constData(), 0700); });
  // Asked before start(), which changes the effective id.
  const bool root = ::geteuid() == 0;
  const QString file = dir.filePath(QStringLiteral("file.txt"));
  const QByteArray old("old bytes\n");
  const QByteArray fresh("new bytes, longer than before\n");
  QString path = file;  // what is saved
  QString other;        // another name that must see the change
  mode_t mode = 0640;
  if (kind != QLatin1String("new") && kind != QLatin1String("dangling")) {
    QVERIFY(!ZarnikTest::writeFile(file, old).isEmpty());
    QVERIFY(::chmod(QFile::encodeName(file).constData(), mode) == 0);
  }
  // Declared after dir and the guard, so it is destroyed before them: the process is root again
  // when the guard's chmod and the removal of the folder run, also after a failed check.
  ActAsNobody nobody;
  if (kind == QLatin1String("plain")) {
    // A failure is only noted, as not every file system takes user attributes and the rest of the
    // case still holds.
    if (::setxattr(QFile::encodeName(file).constData(), "user.origin", "test", 4, 0) != 0)
      qInfo("no user attributes here (%s)", strerror(errno));
  } else if (kind == QLatin1String("hardlink")) {
    other = dir.filePath(QStringLiteral("other-name.txt"));
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
  } else if (kind == QLatin1String("symlink") || kind == QLatin1String("dangling")) {
    path = dir.filePath(QStringLiteral("link.txt"));
    // The target is a relative name, which is resolved from the folder of the link. In the
    // "dangling" case nothing is there yet.
    QVERIFY(QFile::link(QStringLiteral("file.txt"), path));
    other = file;
  } else if (kind == QLatin1String("rofolder")) {
    // The file itself is open to all while the folder is not, so only making a new entry is
    // barred.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
    mode = 0666;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    nobody.start();
    if (root && !nobody.active)
      QSKIP("root could not act as another user");
  } else if (kind == QLatin1String("rofile")) {
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    mode = 0444;
    nobody.start();
    if (root && !nobody.active)
      QSKIP("root could not act as another user");
  } else if (kind == QLatin1String("othergroup")) {
    // A file of this user, writable by a group it is not in.
    if (!root)
      QSKIP("making a file of a foreign group needs root");
    // The file belongs to the acting user, but its group is 0, and start() drops all of root's
    // groups.
    QVERIFY(::chown(QFile::encodeName(file).constData(), kNobody, 0) == 0);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0664) == 0);
    mode = 0664;
    nobody.start();
    if (!nobody.active)
      QSKIP("root could not act as another user");
  }
  // Taken after the case has set modes and owners, so it holds what the save must keep. For "new"
  // and "dangling" it is not used.
  const struct stat before = statOf(QFileInfo::exists(file) ? file : path);

  const FileSave::Result r = FileSave::WriteFile(path, fresh);
  QCOMPARE(r.failure, failure);
  // On success the target is the real file, even if the save went through a link. On failure the
  // value is compared with itself, so the line asks nothing then.
  QCOMPARE(r.target, failure == FileSave::Failure::None ? QFileInfo(file).absoluteFilePath() : r.target);
  if (failure != FileSave::Failure::None) {
    QCOMPARE(readFile(file), old);
    QCOMPARE(statOf(file).st_mode & 07777, mode);
    return;
  }
  QCOMPARE(r.method, method);
  QCOMPARE(readFile(file), fresh);
  if (!other.isEmpty())
    QCOMPARE(readFile(other), fresh);
  const struct stat after = statOf(file);
  // The save must go through the link and not put a regular file in its place.
  if (kind == QLatin1String("symlink") || kind == QLatin1String("dangling"))
    QVERIFY(S_ISLNK(statOf(path).st_mode));
  if (kind != QLatin1String("new") && kind != QLatin1String("dangling")) {
    // The mask leaves out the file type bits, which st_mode also holds.
    QCOMPARE(after.st_mode & 07777, mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // Compares two truth values: the inode is the same exactly when the file was to be written in
    // place.
    QCOMPARE(after.st_ino == before.st_ino, method == FileSave::Method::InPlace);
  }
  if (kind == QLatin1String("plain")) {
    char value[16] = {};
    const ssize_t n = ::getxattr(QFile::encodeName(file).constData(), "user.origin", value, sizeof value);
    if (n >= 0)
      QCOMPARE(QByteArray(value, int(n)), QByteArray("test"));
  }
  // Nothing left beside the file but what the case made.
  const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  // The list takes in hidden names, so a leftover dot file with this word in its name is caught as
  // well.
  for (const QString &name : left)
    QVERIFY2(!name.contains(QLatin1String("zarnik")), qPrintable(name));
}

void TestFileSave::save_rootKeepsModeAndOwner()
{
  if (::geteuid() != 0)
    QSKIP("root only");
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("theirs.txt"));
  QVERIFY(!ZarnikTest::writeFile(file, "old").isEmpty());
  QVERIFY(::chown(QFile::encodeName(file).constData(), kNobody, kNobody) == 0);
  QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
  // The replacement is a new file made by root, so mode, owner and group have to be carried over
  // from the old one.
  const FileSave::Result r = FileSave::WriteFile(file, "new");
  QVERIFY2(r.ok(), qPrintable(r.error));
  QCOMPARE(r.method, FileSave::Method::Replaced);
  const struct stat st = statOf(file);
  QCOMPARE(st.st_mode & 07777, mode_t(0640));
  QCOMPARE(st.st_uid, kNobody);
  QCOMPARE(st.st_gid, gid_t(kNobody));
  QCOMPARE(readFile(file), QByteArray("new"));
}

// A file nobody may write is read-only for root too: root's power to write
// it anyway is not the user's wish to.
void TestFileSave::readOnly_noWriteBits_forEveryone_data()
{
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("readOnly");
  QTest::newRow("0444") << 0444 << true;
  QTest::newRow("0555") << 0555 << true;
  QTest::newRow("0400") << 0400 << true;
  QTest::newRow("0644") << 0644 << false;
  QTest::newRow("0600") << 0600 << false;
}

void TestFileSave::readOnly_noWriteBits_forEveryone()
{
  QFETCH(int, mode);
  QFETCH(bool, readOnly);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("file.txt"));
  QVERIFY(!ZarnikTest::writeFile(file, "kept").isEmpty());
  QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
  // IsReadOnly and WriteFile must agree: a file reported as read-only is also refused below, with
  // its bytes untouched.
  QCOMPARE(FileSave::IsReadOnly(file), readOnly);
  const FileSave::Result r = FileSave::WriteFile(file, "new");
  QCOMPARE(r.failure, readOnly ? FileSave::Failure::ReadOnly : FileSave::Failure::None);
  QCOMPARE(readFile(file), readOnly ? QByteArray("kept") : QByteArray("new"));
  // The mode stays the same whether the save was refused or done.
  QCOMPARE(statOf(file).st_mode & 07777, mode_t(mode));
}

void TestFileSave::save_fullFileSystem_keepsOldBytes_data()
{
  QTest::addColumn<bool>("hardLink");
  QTest::newRow("replacement") << false;
  // Writing in place destroys the old bytes as it goes, so a failure midway has to restore them. A
  // replacement leaves the old file alone until the new one is complete.
  QTest::newRow("in place, put back from the backup") << true;
}

void TestFileSave::save_fullFileSystem_keepsOldBytes()
{
  QFETCH(bool, hardLink);
  ZarnikTest::ScratchMount mount(64);
  if (!mount.isMounted())
    QSKIP(qPrintable(mount.why()));
  const QString file = mount.filePath(QStringLiteral("full.txt"));
  const QByteArray old(20 * 1024, 'o');
  QVERIFY(!ZarnikTest::writeFile(file, old).isEmpty());
  // The second name forces the in-place way, as in the "hardlink" case above.
  if (hardLink)
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(mount.filePath(QStringLiteral("twin.txt"))).constData()) == 0);
  // The old 20 KiB fit on the mount and these 200 KiB must not, so the save runs out of room.
  const FileSave::Result r = FileSave::WriteFile(file, QByteArray(200 * 1024, 'n'));
  QCOMPARE(r.failure, FileSave::Failure::Error);
  QVERIFY(!r.error.isEmpty());
  // The method is reported for a failed save too, which shows that the intended way was really
  // tried.
  QCOMPARE(r.method, hardLink ? FileSave::Method::InPlace : FileSave::Method::Replaced);
  QCOMPARE(readFile(file), old);
  QStringList expected{QStringLiteral("full.txt")};
  if (hardLink)
    expected << QStringLiteral("twin.txt");
  // The whole listing is compared, so a leftover temporary file or backup fails the case.
  // entryList sorts by name, which puts "full.txt" before "twin.txt".
  QCOMPARE(QDir(mount.path()).entryList(QDir::Files | QDir::Hidden), expected);
}

void TestFileSave::save_readOnlyFileSystem_isReadOnly()
{
  ZarnikTest::ScratchMount mount(64);
  if (!mount.isMounted())
    QSKIP(qPrintable(mount.why()));
  const QString file = mount.filePath(QStringLiteral("ro.txt"));
  QVERIFY(!ZarnikTest::writeFile(file, "kept").isEmpty());
  // The file has to be written first, as nothing can be made on the mount after this.
  QVERIFY(mount.makeReadOnly());
  // The refusal comes from the mount and not from the file's mode, so looking at write bits alone
  // would not be enough.
  QVERIFY(FileSave::IsReadOnly(file));
  const FileSave::Result r = FileSave::WriteFile(file, "lost?");
  QCOMPARE(r.failure, FileSave::Failure::ReadOnly);
  QCOMPARE(readFile(file), QByteArray("kept"));
}

ZARNIK_TEST_MAIN(TestFileSave)
#include "tst_filesave.moc"
