#ifndef CORVANE_TEST_SUPPORT_GL_RESOURCES_TESTING_H_
#define CORVANE_TEST_SUPPORT_GL_RESOURCES_TESTING_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"

namespace corvane {
namespace testing {

// Makes the fake's compile and link status answers GL_TRUE (or GL_FALSE) and records
// the texts handed to glShaderSource. Install before the graphics manager is built.
void ScriptShaderStatus(FakeVisual* visual, bool success);
// The texts passed to glShaderSource since the last ScriptShaderStatus.
const std::vector<std::string>& ShaderSourceTexts();

// A camera on a screen of width x height pixels whose world window is the same
// rectangle from (0, 0): world units are pixels.
Camera PixelCamera(int32_t width, int32_t height);

// The RGBA bytes of pixel (x, y) of the bound read framebuffer (y from the bottom).
std::vector<uint8_t> ReadPixel(orel::gfx::GraphicsManager* gm, int32_t x, int32_t y);

// Resources over the current GL context with a FakePlatform and no frame state.
std::shared_ptr<GLResourceManager> MakeGlResources(
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>());

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_GL_RESOURCES_TESTING_H_
