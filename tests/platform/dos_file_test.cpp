// tests of the file layer
