/*
 * Starts the dialog of LevelSelection first, then a coroutine that waits out three seconds before
 * asking the scene service for "MainMenu".
 */
#include "flow/SplashScene.h"

#include "flow/LevelSelection.h"
#include "platform/scenes/scenes.h"

namespace bw::game {

void SplashScene::Describe(reflect::ClassBuilder<SplashScene>&) {}
BW_REGISTER(SplashScene)

void SplashScene::Start() {
  LevelSelection::startDialog();
  StartCoroutine(WaitAndLoadMenu());
}

Routine SplashScene::WaitAndLoadMenu() {
  co_await WaitForSeconds(3.0f);
  GetWorld().Service<scenes::SceneService>().LoadScene("MainMenu");
}

}  // namespace bw::game
