/* Prints the greeting installed beside it (share\hello\greeting.txt below its folder). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(void) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  /* A result of MAX_PATH means the module name was truncated. */
  if (length == 0 || length >= MAX_PATH) return 1;
  /* Cutting at the last two backslashes drops the file name and its folder, so
     C:\app\bin\hello.exe leaves C:\app. */
  char* bin = strrchr(path, '\\');
  if (bin == NULL) return 1;
  *bin = 0;
  char* root = strrchr(path, '\\');
  if (root == NULL) return 1;
  *root = 0;
  /* The literal's sizeof counts its terminating zero, so strcat fits. */
  if (strlen(path) + sizeof "\\share\\hello\\greeting.txt" > sizeof path) return 1;
  strcat(path, "\\share\\hello\\greeting.txt");
  FILE* file = fopen(path, "rb");
  if (file == NULL) {
    fprintf(stderr, "hello: cannot open %s\n", path);
    return 1;
  }
  char line[256];
  while (fgets(line, sizeof line, file) != NULL) fputs(line, stdout);
  fclose(file);
  return 0;
}
