/*
 * A flag value set before the script starts is lost, because Start clears it.
 */
#include "building/Ponit.h"

namespace bw::game {

void Ponit::Describe(reflect::ClassBuilder<Ponit>& c) { c.Field("Assigned", &Ponit::Assigned); }
BW_REGISTER(Ponit)

void Ponit::Start() { Assigned = false; }

}  // namespace bw::game
