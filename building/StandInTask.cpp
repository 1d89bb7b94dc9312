/*
 * Counts placeholder items on the progress bar, one per call of the bound handler, and deactivates
 * its own object with the last one. The count moves only after a bar has been found, so a call
 * that finds none can be repeated later.
 */
#include "building/StandInTask.h"

#include "platform/core/engine.h"
#include "platform/core/text.h"
#include "platform/log/log.h"

namespace bw::game {

void StandInTask::Describe(reflect::ClassBuilder<StandInTask>& c) {
  c.Field("items", &StandInTask::items)
      .Field("progress", &StandInTask::progress)
      .Handler("CountItem", &StandInTask::CountItem);
}
BW_REGISTER(StandInTask)

void StandInTask::CountItem() {
  if (counted >= items) {
    // Reached through a direct call only: the button hid with the last item.
    log::Line("StandInTask: '" + GetObject().Path() + "' has counted its " + text::Str(items) +
              " items; nothing more to count");
    return;
  }
  ProgressBar* bar = progress.Get();
  if (!bar) bar = GetWorld().FindObjectOfType<ProgressBar>();
  if (!bar) {
    log::Line("StandInTask: no ProgressBar for '" + GetObject().Path() + "'; the item is not counted");
    return;
  }
  counted += 1;
  log::Line("StandInTask: item " + text::Str(counted) + " of " + text::Str(items));
  bar->Progress(100);
  // With items = 2 the first call leaves counted at 1 and the object active; the second makes it 2
  // and hides it.
  if (counted >= items) GetObject().SetActive(false);
}

}  // namespace bw::game
