namespace bw::render_gl { int Placeholder() { return 0; } }
