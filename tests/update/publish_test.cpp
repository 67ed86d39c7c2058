// Signing, the update settings, and "scourwell-db publish" run as a separate program on
// temporary host files.

#include "update/publish.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/signature_database.h"
#include "foundation/record_lines.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_signing_key.h"
#include "update/update_check.h"
#include "update/update_settings.h"
#include "update/update_signing.h"

namespace scourwell::update {
namespace {

namespace fs = std::filesystem;
using testing::TestMachine;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SigningTest, Sha256OfKnownInputs) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SigningTest, SignaturesVerifyOnlyForTheirMessageAndKey) {
    const auto key = testing::MakeTestSigningKey();
    const auto other = testing::MakeTestSigningKey();
    const std::string message = FormatVersionFile("v1", kProgramBuild, "aa", "bb");
    const auto signature = SignMessage(message, key.privatePem);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->size(), 64u);
    EXPECT_TRUE(VerifySignature(message, *signature, {key.publicKey}));
    EXPECT_TRUE(VerifySignature(message, *signature, {other.publicKey, key.publicKey}));
    EXPECT_FALSE(VerifySignature(message, *signature, {other.publicKey}));
    EXPECT_FALSE(VerifySignature(message + " ", *signature, {key.publicKey}));
    EXPECT_FALSE(VerifySignature(message, signature->substr(1), {key.publicKey}));
    EXPECT_FALSE(VerifySignature(message, *signature, {}));
    EXPECT_FALSE(SignMessage(message, "not a key"));
    // The public key comes out of either PEM form.
    EXPECT_EQ(PublicKeyFromPem(key.privatePem), key.publicKey);
    EXPECT_FALSE(PublicKeyFromPem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
}

TEST(SettingsTest, EnvironmentNamesTheServerAndAddsAKey) {
    TestMachine machine;
    const auto key = testing::MakeTestSigningKey();
    const std::string keyFile = machine.Root() + "/deployment.pem";
    std::ofstream(keyFile) << key.privatePem;

    unsetenv(kUpdateServerVariable);
    unsetenv(kUpdateKeyVariable);
    UpdateSettings settings = UpdateSettingsFromEnvironment();
    EXPECT_EQ(settings.server, kDefaultUpdateServer);
    EXPECT_EQ(settings.keys, std::vector<PublicKey>{BuiltInPublicKey()});

    setenv(kUpdateServerVariable, "127.0.0.1:8080/", 1);
    setenv(kUpdateKeyVariable, keyFile.c_str(), 1);
    settings = UpdateSettingsFromEnvironment();
    EXPECT_EQ(settings.server, "127.0.0.1:8080");
    EXPECT_EQ(settings.keys, (std::vector<PublicKey>{BuiltInPublicKey(), key.publicKey}));

    setenv(kUpdateKeyVariable, (machine.Root() + "/missing.pem").c_str(), 1);
    EXPECT_EQ(UpdateSettingsFromEnvironment().keys, std::vector<PublicKey>{BuiltInPublicKey()});
    unsetenv(kUpdateServerVariable);
    unsetenv(kUpdateKeyVariable);
}

class PublishToolTest : public ::testing::Test {
  protected:
    PublishToolTest() {
        std::ofstream(Path("key.pem")) << key.privatePem;
        std::ofstream(Path("files.txt"), std::ios::binary) << kText;
        std::ofstream(Path("setup.exe"), std::ios::binary) << kInstaller;
    }
    std::string Path(const std::string& name) const { return machine.Root() + "/" + name; }
    int Tool(const std::string& args) const {
        const std::string command = "'" + std::string(SCOURWELL_BIN_DIR) + "/scourwell-db' " +
                                    args + " >'" + Path("tool.out") + "' 2>'" + Path("tool.err") +
                                    "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr const char* kText =
        "Scourwell database 2026-12-01\r\n[Start]\r\n[A]:a.exe\r\n_end\r\n";
    static constexpr const char* kInstaller = "installer bytes";
    TestMachine machine;
    testing::TestSigningKey key = testing::MakeTestSigningKey();
};

TEST_F(PublishToolTest, WritesTheFilesAStaticServerServes) {
    ASSERT_EQ(Tool("publish '" + Path("files.txt") + "' '" + Path("out") + "' --installer '" +
                   Path("setup.exe") + "' --key '" + Path("key.pem") + "'"),
              0)
        << Slurp(Path("tool.err"));
    const std::string version = Slurp(Path("out/updr2/swupd.txt"));
    const std::string database = Slurp(Path("out/updr2/files2.htm"));
    EXPECT_EQ(Slurp(Path("out/downloads/scourwell_setup.exe")), kInstaller);
    EXPECT_TRUE(VerifySignature(version, Slurp(Path("out/updr2/swupd.txt.sig")), {key.publicKey}));
    EXPECT_EQ(foundation::ExtractField(version, 0), "swupd");
    EXPECT_EQ(foundation::ExtractField(version, 1), "Scourwell database 2026-12-01");
    EXPECT_EQ(foundation::ExtractField(version, 2), kProgramBuild);
    EXPECT_EQ(foundation::ExtractField(version, 3), Sha256Hex(database));
    EXPECT_EQ(foundation::ExtractField(version, 4), Sha256Hex(kInstaller));
    std::string text;
    ASSERT_TRUE(database::UnpackDatabase(
        std::vector<unsigned char>(database.begin(), database.end()), text));
    EXPECT_EQ(text, kText);
    EXPECT_TRUE(IsUsableDatabase(database));

    // Without an installer, with a build of its own: no installer checksum.
    ASSERT_EQ(Tool("publish '" + Path("files.txt") + "' '" + Path("out2") +
                   "' --build 'Scourwell (Build: 1.1.2027)' --key '" + Path("key.pem") + "'"),
              0);
    const std::string second = Slurp(Path("out2/updr2/swupd.txt"));
    EXPECT_EQ(foundation::ExtractField(second, 2), "Scourwell (Build: 1.1.2027)");
    EXPECT_EQ(foundation::ExtractField(second, 4), "");
    EXPECT_FALSE(fs::exists(Path("out2/downloads")));
}

TEST_F(PublishToolTest, RefusesWhatCannotBePublished) {
    std::ofstream(Path("lf.txt"), std::ios::binary) << "Version\n_end\n";
    std::ofstream(Path("semicolon.txt"), std::ios::binary) << "Version; 2\r\n_end\r\n";
    std::ofstream(Path("bad.pem"))
        << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    struct Case {
        const char* name;
        std::string args;
        int exitCode;
    };
    const Case cases[] = {
        {"no key", "publish '" + Path("files.txt") + "' '" + Path("out") + "'", 2},
        {"unknown option",
         "publish '" + Path("files.txt") + "' '" + Path("out") + "' --key '" + Path("key.pem") +
             "' --x y",
         2},
        {"bad key",
         "publish '" + Path("files.txt") + "' '" + Path("out") + "' --key '" + Path("bad.pem") +
             "'",
         1},
        {"missing key file",
         "publish '" + Path("files.txt") + "' '" + Path("out") + "' --key '" + Path("none.pem") +
             "'",
         1},
        {"LF line ends",
         "publish '" + Path("lf.txt") + "' '" + Path("out") + "' --key '" + Path("key.pem") + "'",
         1},
        {"semicolon in version",
         "publish '" + Path("semicolon.txt") + "' '" + Path("out") + "' --key '" + Path("key.pem") +
             "'",
         1},
        {"missing installer",
         "publish '" + Path("files.txt") + "' '" + Path("out") + "' --installer '" +
             Path("none.exe") + "' --key '" + Path("key.pem") + "'",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tool(c.args), c.exitCode);
        EXPECT_FALSE(fs::exists(Path("out/updr2/swupd.txt")));
    }
}

}  // namespace
}  // namespace scourwell::update
