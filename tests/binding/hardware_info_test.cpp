// THardwareInfo: extension flags and their corrections, the report's lines, the file and the
// real context.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binding/hardware_info.h"
#include "support/gl_context.h"
#include "support/process_folder.h"

namespace {

// Sets the extension string, builds the report and returns only the names listed under the "OpenGL
// Extensions:" header, dropping the last two lines (a blank line and "- Ready -"). For "GL_A GL_B"
// the tail reads header, GL_A, GL_B, "", "- Ready -", so the result is {GL_A, GL_B}.
std::vector<std::string> ExtensionLines(const std::string& extensions) {
  THardwareInfo::Extensions = extensions;
  auto lines = THardwareInfo::ReportLines();
  auto start = std::find(lines.begin(), lines.end(), "OpenGL Extensions:");
  EXPECT_NE(start, lines.end());
  EXPECT_EQ(lines.back(), "- Ready -");
  return std::vector<std::string>(start + 1, lines.end() - 2);
}

TEST(HardwareInfo, ShaderObjectsNeedBothShaderKinds) {
  // Shader objects and a vertex shader without a fragment shader set only the vertex flag, so
  // ShaderSupport needs all three names.
  THardwareInfo::ReadExtensions("GL_ARB_shader_objects GL_ARB_vertex_shader ");
  EXPECT_EQ(THardwareInfo::ShaderSupport, 0);
  EXPECT_EQ(THardwareInfo::VertexShaderSupport, 1);
  THardwareInfo::ReadExtensions("GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader");
  EXPECT_EQ(THardwareInfo::ShaderSupport, 1);
}

TEST(HardwareInfo, CombineFlagTakesEitherName) {
  THardwareInfo::ReadExtensions("GL_ARB_texture_env_combine ");
  EXPECT_EQ(THardwareInfo::TexBlendSupport, 1);
  THardwareInfo::ReadExtensions("GL_EXT_texture_env_combine ");
  EXPECT_EQ(THardwareInfo::TexBlendSupport, 1);
  // Each read recomputes the flags instead of adding to them, so the combine flag set by the
  // previous call drops back to 0.
  THardwareInfo::ReadExtensions("GL_ARB_multitexture ");
  EXPECT_EQ(THardwareInfo::TexBlendSupport, 0);
  EXPECT_EQ(THardwareInfo::MultiTexSupport, 1);
  EXPECT_EQ(THardwareInfo::FBOSupport, 0);
}

TEST(HardwareInfo, EveryExtensionGetsItsLine) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(ExtensionLines("GL_A GL_B "), (Lines{"GL_A", "GL_B"}));
  EXPECT_EQ(ExtensionLines("GL_A GL_B"), (Lines{"GL_A", "GL_B"}));  // the last name without a blank too
  // Names are split at each single blank, so two blanks in a row yield an empty line between the
  // names.
  EXPECT_EQ(ExtensionLines("GL_A  GL_B "), (Lines{"GL_A", "", "GL_B"}));
  EXPECT_EQ(ExtensionLines(""), Lines{});
}

TEST(HardwareInfo, ReportGoesToTheFileWithCrLf) {
  // The report file goes to the current directory, so the test moves into a per-process folder and
  // moves back at the end.
  auto dir = testfiles::ProcessFolder("hardware-info");
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  THardwareInfo::Vendor = "Vendor X";
  THardwareInfo::Extensions = "GL_A GL_B";
  THardwareInfo::DesktopWidth = 1280;
  ::testing::internal::CaptureStdout();
  // Flag 1 sends the report to the file and prints nothing.
  THardwareInfo::DisplayInfo(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Read in binary mode so the CR LF line ends reach the comparison untranslated.
  std::ifstream in("HardwareInfo.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 31 characters are "Hardwareinfo:\r\n" (15), the blank "\r\n" (2) and "Width:  1280\r\n" (14).
  EXPECT_EQ(text.substr(0, 31), "Hardwareinfo:\r\n\r\nWidth:  1280\r\n");
  EXPECT_NE(text.find("\r\nVendor:         Vendor X\r\n"), std::string::npos);
  EXPECT_NE(text.find("OpenGL Extensions:\r\nGL_A\r\nGL_B\r\n\r\n- Ready -\r\n"), std::string::npos);
  std::filesystem::current_path(previous);
}

TEST(HardwareInfo, UnwritableFileWritesNothingAndDoesNotFail) {
  auto dir = testfiles::ProcessFolder() / "hardware-info-blocked";
  // A folder with the report's name makes opening the file fail. DisplayInfo must then neither
  // print nor remove the folder.
  std::filesystem::create_directories(dir / "HardwareInfo.txt");  // a folder where the file would go
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  ::testing::internal::CaptureStdout();
  THardwareInfo::DisplayInfo(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::filesystem::is_directory("HardwareInfo.txt"));
  std::filesystem::current_path(previous);
}

TEST(HardwareInfo, ReportOnStandardOutput) {
  THardwareInfo::Extensions = "GL_A ";
  ::testing::internal::CaptureStdout();
  // Flag 0 writes the same CR LF report to standard output.
  THardwareInfo::DisplayInfo(0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(0, 17), "Hardwareinfo:\r\n\r\n");
  EXPECT_NE(out.find("OpenGL Extensions:\r\nGL_A\r\n\r\n- Ready -\r\n"), std::string::npos);
}

class HardwareInfoGL : public GLTest {};

TEST_F(HardwareInfoGL, RealContextFillsEveryValueAndASecondReadReplacesThem) {
  // Stale values are set first, so the checks show that GetInfo overwrites them from the live GL
  // context the fixture provides.
  THardwareInfo::Vendor = "stale";
  THardwareInfo::FBOSupport = 0;
  THardwareInfo::GetInfo();
  EXPECT_EQ(THardwareInfo::Vendor, reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  EXPECT_NE(THardwareInfo::OGLVersion.find('.'), std::string::npos);
  EXPECT_EQ(THardwareInfo::VBOSupport, 1);
  EXPECT_EQ(THardwareInfo::FBOSupport, 1);
  EXPECT_EQ(THardwareInfo::PackedDepthStencil, 1);
  EXPECT_EQ(THardwareInfo::ShaderSupport, 1);
  EXPECT_GE(THardwareInfo::MaxTextures, 2);
  EXPECT_GE(THardwareInfo::MaxTexSize, 1024);
  EXPECT_GE(THardwareInfo::MaxLights, 8);
  // Emptying the extensions and reading again must refill them.
  THardwareInfo::Extensions = "";
  THardwareInfo::GetInfo();
  EXPECT_FALSE(THardwareInfo::Extensions.empty());
}

}  // namespace
