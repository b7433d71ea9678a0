// quovpdf: converts pages to PDF through the engine's C interface.
int main()
{
    return 0;
}
