namespace bw::game { int Placeholder() { return 0; } }
