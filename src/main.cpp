// Program entry: hands over to the framework's WinMain equivalent.
int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return 0;
}
