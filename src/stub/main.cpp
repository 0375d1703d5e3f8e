// VelmoStub: starts VelmoRun on the script appended to its own file.
int main() { return 0; }
