/*
 * Forwards two button clicks to the first CrossPromo by class and handler name, so no CrossPromo
 * header is needed; the result of the call is ignored.
 */
#include "promo/TestPromo.h"

#include "promo/facade_calls.h"

namespace bw::game {

void TestPromo::Describe(reflect::ClassBuilder<TestPromo>& c) {
  c.Handler("btnQuilloShowAds", &TestPromo::btnQuilloShowAds)
      .Handler("btnQuilloRequestAds", &TestPromo::btnQuilloRequestAds);
}
BW_REGISTER(TestPromo)

void TestPromo::btnQuilloShowAds() { facade::Call(GetWorld(), "CrossPromo", "showQuilloAds", "TestPromo"); }
void TestPromo::btnQuilloRequestAds() {
  facade::Call(GetWorld(), "CrossPromo", "requestQuilloAds", "TestPromo");
}

}  // namespace bw::game
