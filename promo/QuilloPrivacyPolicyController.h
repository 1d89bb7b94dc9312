#pragma once
// The consent screen of the first start: the player reads the notice, may open the privacy
// page, and continues (consent stored, never asked again) or quits. A player who agreed earlier
// goes straight on to the scene at build position 1.
#include <vector>

#include "platform/core/handler_binding.h"

namespace bw::game {

class QuilloPrivacyPolicyController : public Component {
  BW_CLASS(QuilloPrivacyPolicyController)
 public:
  /// The maker's privacy-policy page.
  static const char* const PrivacyPolicyLink;
  /// The preferences key of the consent flag: 1 once the player has agreed.
  static constexpr const char* kPolicyAgreed = "PolicyAgreed";
  /// Actions the scene attaches to Continue; each runs guarded, after the consent is stored.
  std::vector<HandlerBinding> onContinue;

  void Start() override;
  void OnClickContinueButton();
  void OnClickQuitButton();
  void OnClickPrivayButton();

 private:
  void LeaveScreen();
};

}  // namespace bw::game
