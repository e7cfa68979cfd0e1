// tests of the console
