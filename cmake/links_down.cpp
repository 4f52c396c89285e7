// Linked with every object of one engine library and the libraries it depends on: see the
// top CMakeLists.txt.
int main() {
    return 0;
}
