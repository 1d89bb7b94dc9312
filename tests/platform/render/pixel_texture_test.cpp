// Textures made from pixels (downloaded pictures) in a World's texture library.
#include <gtest/gtest.h>

#include "platform/net/net.h"
#include "platform/render/render.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace bw::render {
namespace {

class PixelTextureTest : public test::WorldTest {};

TEST_F(PixelTextureTest, ADecodedPictureBecomesANamedTextureAndCanBeReplaced) {
  std::string error;
  auto picture = net::DecodePicture(test::MakePng(3, 2), 4096, error);
  ASSERT_TRUE(picture) << error;
  auto& library = TextureLibrary::Of(world);
  Texture* t = library.DefinePixels("promo:1", picture->width, picture->height, picture->rgba);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->source, Texture::Source::Pixels);
  EXPECT_EQ(library.Find("promo:1"), t);
  EXPECT_EQ(t->width, 3);
  const int version = t->version;
  // Defining a name again keeps the Texture at the same address, so pointers already handed out
  // stay valid, while its version goes up. One RGBA pixel takes 4 bytes.
  EXPECT_EQ(library.DefinePixels("promo:1", 1, 1, {1, 2, 3, 4}), t);
  EXPECT_GT(t->version, version) << "the renderer uploads it again";
  EXPECT_EQ(t->pixels->size(), 4u);
  // At 4 bytes per pixel a 2 × 2 picture needs 16, so 4 bytes give null. The 0 × 0 picture is
  // refused too, although its byte count matches.
  EXPECT_EQ(library.DefinePixels("bad", 2, 2, {1, 2, 3, 4}), nullptr);
  EXPECT_EQ(library.DefinePixels("bad", 0, 0, {}), nullptr);
}

}  // namespace
}  // namespace bw::render
