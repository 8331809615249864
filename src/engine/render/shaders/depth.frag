// Depth only: the pass writes no colour.
void main() {}
