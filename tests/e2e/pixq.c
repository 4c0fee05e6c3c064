/* The whole-program tests' eyes: takes a window's screenshot straight from the X server as a PNG
 * file, and answers the questions the tests ask of screenshots, one process a question.
 *
 * Each answer is the one the tests got from ImageMagick 6 (Q16) before, to the pixel and to the
 * rounding: an 8-bit value v is the 16-bit quantum v * 257 and, in a condition, the channel value
 * QuantumScale * quantum with QuantumScale = 1.0 / 65535.0; grey is Rec. 709 luma of the quanta
 * rounded to a quantum; "similar within a fuzz" is the distance ImageMagick measures. A region
 * (width height x y) is cut as -crop cuts: what of it lies in the picture; one that misses the
 * picture altogether is refused (exit 2), as no test asks about one.
 *
 *   pixq shot WINDOW FILE                  the window's contents as FILE (PNG)
 *   pixq count FILE W H X Y CONDITION      pixels of the region for which the condition holds
 *   pixq centroid FILE W H X Y CONDITION   "x y count": their mean place in the picture, or "0 0 0"
 *   pixq span FILE W H X Y CONDITION       "x0 y0 x1 y1": their bounds in the region, or nothing
 *   pixq rgb FILE X Y                      "R G B" of a pixel, each int(255 * value)
 *   pixq channel FILE X Y r|g|b            one of them
 *   pixq coloured FILE W H X Y #RRGGBB     -fuzz 3% -fill white -opaque C -fill black +opaque white
 *                                          -format %[fx:int(mean*w*h)]
 *   pixq bright FILE W H X Y LEVEL%        pixels whose grey is over the level (-threshold)
 *   pixq level FILE W H X Y                mean grey as int(255 * mean)
 *   pixq changed FILE FILE W H X Y LEVEL%  pixels whose difference's grey is over the level
 *   pixq moved FILE FILE W H X Y LEVEL%    "changed area": the same, and the region's area
 *   pixq differ FILE W H X Y FILE X Y FUZZ%  compare -metric AE -fuzz of two equal regions
 *   pixq components FILE W H X Y CONDITION [closed] [unless FILE]
 *                                          the patches of pixels for which the condition holds
 *                                          (-connected-components 8), "w h x y area" a line as
 *                                          ImageMagick lists them, largest first, x and y in the
 *                                          region; closed: gaps of a pixel closed first
 *                                          (-morphology Close Square:1); unless: only pixels for
 *                                          which it does not hold in the other picture
 *   pixq colourspan FILE W H X Y #RRGGBB   "x0 y0 x1 y1": the bounds in the region of what coloured
 *                                          leaves white or nearly so (-trim), or nothing
 *   pixq pixels FILE W H X Y               "x y R G B" a line for each pixel of the region, row
 *                                          by row, x and y in the picture (txt:)
 *   pixq changedscaled FILE FILE W H X Y SCALE% LEVEL%
 *                                          changed, of the region taken at a share of its size
 *                                          in each picture (-crop, -scale, then as changed)
 *
 * A condition is on r, g and b (0..1): numbers, + - * /, comparisons, && || !, parentheses.
 * Diagnostics go to standard error; the exit status is 0 when answered, 2 when the question or a
 * file was bad, 1 when the screenshot could not be taken. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <ctype.h>
#include <math.h>
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define QUANTUM_SCALE (1.0 / 65535.0)

static void die(int status, const char *what, const char *detail)
{
	fprintf(stderr, "pixq: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
	exit(status);
}

/* ---- Pictures: 8-bit RGB, row by row */

typedef struct {
	int width, height;
	unsigned char *rgb;
} Picture;

static void readPicture(const char *path, Picture *picture)
{
	FILE *file = fopen(path, "rb");
	if (!file) die(2, "cannot open", path);
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png ? png_create_info_struct(png) : NULL;
	if (!info) die(2, "out of memory reading", path);
	png_bytep *rows = NULL;
	if (setjmp(png_jmpbuf(png))) die(2, "not a readable PNG file", path);
	png_init_io(png, file);
	png_read_info(png, info);
	if (png_get_bit_depth(png, info) == 16) die(2, "16-bit pictures are not read", path);
	/* Palettes, grey and bits below 8 become 8-bit RGB as ImageMagick reads them; alpha is
	 * left out (screenshots have none) */
	png_set_expand(png);
	png_set_gray_to_rgb(png);
	png_set_strip_alpha(png);
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	picture->width = (int)png_get_image_width(png, info);
	picture->height = (int)png_get_image_height(png, info);
	if (png_get_rowbytes(png, info) != (size_t)picture->width * 3) die(2, "unexpected pixel format in", path);
	picture->rgb = malloc((size_t)picture->width * picture->height * 3);
	rows = malloc(sizeof(png_bytep) * picture->height);
	if (!picture->rgb || !rows) die(2, "out of memory reading", path);
	for (int y = 0; y < picture->height; ++y) rows[y] = picture->rgb + (size_t)y * picture->width * 3;
	png_read_image(png, rows);
	png_read_end(png, NULL);
	png_destroy_read_struct(&png, &info, NULL);
	free(rows);
	fclose(file);
}

/* Low compression: a screenshot is written and read once or twice, and most of what zlib's
 * default level costs would go to saving bytes no one keeps */
static int writePicture(const char *path, const Picture *picture)
{
	FILE *file = fopen(path, "wb");
	if (!file) {
		fprintf(stderr, "pixq: cannot write %s\n", path);
		return 0;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png ? png_create_info_struct(png) : NULL;
	png_bytep *rows = malloc(sizeof(png_bytep) * picture->height);
	if (!info || !rows) die(1, "out of memory writing", path);
	if (setjmp(png_jmpbuf(png))) {
		fclose(file);
		remove(path);
		fprintf(stderr, "pixq: cannot write %s\n", path);
		return 0;
	}
	png_init_io(png, file);
	png_set_compression_level(png, 1);
	png_set_IHDR(png, info, picture->width, picture->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	/* sRGB, as the screenshots always said: tools that still read them take the same colours */
	png_set_gAMA_fixed(png, info, 45455);
	png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
	png_write_info(png, info);
	for (int y = 0; y < picture->height; ++y) rows[y] = picture->rgb + (size_t)y * picture->width * 3;
	png_write_image(png, rows);
	png_write_end(png, NULL);
	png_destroy_write_struct(&png, &info);
	free(rows);
	if (fclose(file) != 0) {
		remove(path);
		fprintf(stderr, "pixq: cannot write %s\n", path);
		return 0;
	}
	return 1;
}

/* ---- The screenshot */

static int xError(Display *display, XErrorEvent *event)
{
	char text[128];
	XGetErrorText(display, event->error_code, text, sizeof text);
	die(1, "X error taking the screenshot", text);
	return 0;
}

static int maskShift(unsigned long mask)
{
	int shift = 0;
	while (mask && !(mask & 1)) {
		mask >>= 1;
		++shift;
	}
	return shift;
}

static int shot(const char *windowName, const char *path)
{
	char *end;
	Window window = (Window)strtoul(windowName, &end, 0);
	if (*end || !window) die(2, "not a window id", windowName);
	Display *display = XOpenDisplay(NULL);
	if (!display) die(1, "cannot open the display", getenv("DISPLAY"));
	XSetErrorHandler(xError);
	XWindowAttributes attributes;
	XGetWindowAttributes(display, window, &attributes);
	XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
	if (!image) die(1, "the server gave no picture of window", windowName);
	if (attributes.visual->class != TrueColor && attributes.visual->class != DirectColor)
		die(1, "not a true-colour window", windowName);
	unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
	int shifts[3];
	unsigned long maxima[3];
	for (int c = 0; c < 3; ++c) {
		shifts[c] = maskShift(masks[c]);
		maxima[c] = masks[c] >> shifts[c];
		if (!maxima[c]) die(1, "the window's visual has no colour masks", windowName);
	}
	Picture picture = {image->width, image->height, malloc((size_t)image->width * image->height * 3)};
	if (!picture.rgb) die(1, "out of memory for the screenshot", NULL);
	unsigned char *out = picture.rgb;
	for (int y = 0; y < image->height; ++y)
		for (int x = 0; x < image->width; ++x) {
			unsigned long pixel = XGetPixel(image, x, y);
			for (int c = 0; c < 3; ++c) {
				unsigned long value = (pixel & masks[c]) >> shifts[c];
				*out++ = maxima[c] == 255 ? (unsigned char)value : (unsigned char)((value * 255 + maxima[c] / 2) / maxima[c]);
			}
		}
	XDestroyImage(image);
	XCloseDisplay(display);
	return writePicture(path, &picture) ? 0 : 1;
}

/* ---- Conditions: parsed once into a tree, evaluated in doubles as ImageMagick's -fx does */

enum { NUMBER, CHANNEL, NOT, NEGATE, OR, AND, LESS, MORE, LESS_EQUAL, MORE_EQUAL, EQUAL, UNEQUAL, ADD, SUBTRACT, MULTIPLY, DIVIDE };

typedef struct Node {
	int kind;
	double value; /* NUMBER */
	int channel; /* CHANNEL: 0 r, 1 g, 2 b */
	struct Node *left, *right;
} Node;

static const char *source, *cursor;

static void parseError(const char *what)
{
	fprintf(stderr, "pixq: %s at \"%s\" in the condition \"%s\"\n", what, cursor, source);
	exit(2);
}

static Node *node(int kind, Node *left, Node *right)
{
	Node *made = calloc(1, sizeof(Node));
	if (!made) die(2, "out of memory", NULL);
	made->kind = kind;
	made->left = left;
	made->right = right;
	return made;
}

static void skipSpace(void)
{
	while (isspace((unsigned char)*cursor)) ++cursor;
}

/* Takes the operator text when it comes next */
static int take(const char *text)
{
	skipSpace();
	size_t length = strlen(text);
	if (strncmp(cursor, text, length) != 0) return 0;
	/* "<" is not the start of "<=", nor "!" of "!=" */
	if (length == 1 && strchr("<>!=", text[0]) && cursor[1] == '=') return 0;
	cursor += length;
	return 1;
}

static Node *parseOr(void);

static Node *parsePrimary(void)
{
	skipSpace();
	if (take("(")) {
		Node *inner = parseOr();
		if (!take(")")) parseError("expected )");
		return inner;
	}
	if (take("!")) return node(NOT, parsePrimary(), NULL);
	if (take("-")) return node(NEGATE, parsePrimary(), NULL);
	if (take("+")) return parsePrimary();
	const char *names = "rgb";
	if (*cursor && strchr(names, *cursor) && !isalnum((unsigned char)cursor[1]) && cursor[1] != '_') {
		Node *channel = node(CHANNEL, NULL, NULL);
		channel->channel = (int)(strchr(names, *cursor) - names);
		++cursor;
		return channel;
	}
	if (isdigit((unsigned char)*cursor) || *cursor == '.') {
		char *end;
		Node *number = node(NUMBER, NULL, NULL);
		number->value = strtod(cursor, &end);
		if (end == cursor) parseError("expected a number");
		cursor = end;
		return number;
	}
	parseError("expected r, g, b, a number or (");
	return NULL;
}

static Node *parseProduct(void)
{
	Node *left = parsePrimary();
	for (;;) {
		if (take("*")) left = node(MULTIPLY, left, parsePrimary());
		else if (take("/")) left = node(DIVIDE, left, parsePrimary());
		else return left;
	}
}

static Node *parseSum(void)
{
	Node *left = parseProduct();
	for (;;) {
		if (take("+")) left = node(ADD, left, parseProduct());
		else if (take("-")) left = node(SUBTRACT, left, parseProduct());
		else return left;
	}
}

static Node *parseComparison(void)
{
	Node *left = parseSum();
	static const struct {
		const char *text;
		int kind;
	} operators[] = {{"<=", LESS_EQUAL}, {">=", MORE_EQUAL}, {"==", EQUAL}, {"!=", UNEQUAL}, {"<", LESS}, {">", MORE}};
	for (;;) {
		size_t i;
		for (i = 0; i < sizeof operators / sizeof operators[0]; ++i)
			if (take(operators[i].text)) break;
		if (i == sizeof operators / sizeof operators[0]) return left;
		left = node(operators[i].kind, left, parseSum());
	}
}

static Node *parseAnd(void)
{
	Node *left = parseComparison();
	while (take("&&")) left = node(AND, left, parseComparison());
	return left;
}

static Node *parseOr(void)
{
	Node *left = parseAnd();
	while (take("||")) left = node(OR, left, parseAnd());
	return left;
}

static Node *parseCondition(const char *text)
{
	source = cursor = text;
	Node *root = parseOr();
	skipSpace();
	if (*cursor) parseError("unexpected text");
	/* a count of pixels asks a yes or no of each: a value between would be counted in part */
	if (root->kind < NOT || root->kind > UNEQUAL) parseError("not a comparison");
	return root;
}

static double evaluate(const Node *n, const double *rgb)
{
	switch (n->kind) {
	case NUMBER: return n->value;
	case CHANNEL: return rgb[n->channel];
	case NOT: return evaluate(n->left, rgb) > 0.0 ? 0.0 : 1.0;
	case NEGATE: return -evaluate(n->left, rgb);
	case OR: return evaluate(n->left, rgb) > 0.0 || evaluate(n->right, rgb) > 0.0 ? 1.0 : 0.0;
	case AND: return evaluate(n->left, rgb) > 0.0 && evaluate(n->right, rgb) > 0.0 ? 1.0 : 0.0;
	case LESS: return evaluate(n->left, rgb) < evaluate(n->right, rgb) ? 1.0 : 0.0;
	case MORE: return evaluate(n->left, rgb) > evaluate(n->right, rgb) ? 1.0 : 0.0;
	case LESS_EQUAL: return evaluate(n->left, rgb) <= evaluate(n->right, rgb) ? 1.0 : 0.0;
	case MORE_EQUAL: return evaluate(n->left, rgb) >= evaluate(n->right, rgb) ? 1.0 : 0.0;
	case EQUAL: return evaluate(n->left, rgb) == evaluate(n->right, rgb) ? 1.0 : 0.0;
	case UNEQUAL: return evaluate(n->left, rgb) != evaluate(n->right, rgb) ? 1.0 : 0.0;
	case ADD: return evaluate(n->left, rgb) + evaluate(n->right, rgb);
	case SUBTRACT: return evaluate(n->left, rgb) - evaluate(n->right, rgb);
	case MULTIPLY: return evaluate(n->left, rgb) * evaluate(n->right, rgb);
	case DIVIDE: {
		double divisor = evaluate(n->right, rgb);
		/* -fx's own rule for a zero divisor */
		return divisor == 0.0 ? 0.0 : evaluate(n->left, rgb) / divisor;
	}
	}
	return 0.0;
}

/* Whether the condition (1 or 0) holds for a pixel */
static int holds(const Node *condition, const unsigned char *pixel)
{
	double rgb[3];
	for (int c = 0; c < 3; ++c) rgb[c] = QUANTUM_SCALE * (double)(pixel[c] * 257);
	return evaluate(condition, rgb) > 0.0;
}

/* ---- Regions, grey, similarity */

typedef struct {
	int x0, y0, x1, y1; /* the part of the picture, x1 and y1 past its end */
} Cut;

static int number(const char *text)
{
	char *end;
	long value = strtol(text, &end, 10);
	if (*text == '\0' || *end || value < -1000000000L || value > 1000000000L) die(2, "not a whole number", text);
	return (int)value;
}

static Cut region(const Picture *picture, char **arguments)
{
	int w = number(arguments[0]), h = number(arguments[1]), x = number(arguments[2]), y = number(arguments[3]);
	if (w <= 0 || h <= 0) die(2, "a region must have a width and a height", NULL);
	Cut cut = {x < 0 ? 0 : x, y < 0 ? 0 : y, x + w > picture->width ? picture->width : x + w,
		y + h > picture->height ? picture->height : y + h};
	if (cut.x0 >= cut.x1 || cut.y0 >= cut.y1) die(2, "the region lies outside the picture", NULL);
	return cut;
}

static const unsigned char *at(const Picture *picture, int x, int y)
{
	return picture->rgb + ((size_t)y * picture->width + x) * 3;
}

/* -colorspace gray: Rec. 709 luma of the quanta, rounded to a quantum */
static unsigned greyOfQuanta(double red, double green, double blue)
{
	double luma = 0.212656 * red + 0.715158 * green + 0.072186 * blue;
	if (luma <= 0.0) return 0;
	if (luma >= 65535.0) return 65535;
	return (unsigned)(luma + 0.5);
}

static unsigned grey(const unsigned char *pixel)
{
	return greyOfQuanta(pixel[0] * 257.0, pixel[1] * 257.0, pixel[2] * 257.0);
}

/* A level or fuzz given as "N%", as ImageMagick takes it: a share of QuantumRange + 1 */
static double percent(const char *text)
{
	char *end;
	double value = strtod(text, &end);
	if (end == text || strcmp(end, "%") != 0) die(2, "expected a share in percent", text);
	return value / 100.0 * 65536.0;
}

/* -fuzz: within the fuzz when the squared distance of the quanta is no more than three times the
 * fuzz squared */
static int similar(const unsigned char *a, const unsigned char *b, double fuzz)
{
	double distance = 0.0;
	for (int c = 0; c < 3; ++c) {
		double d = 257.0 * ((int)a[c] - (int)b[c]);
		distance += d * d;
	}
	return distance <= 3.0 * fuzz * fuzz;
}

/* %[fx:mean]: the mean of the red, green and blue means as ImageMagick sums them, scaled to 0..1 */
static double fxMean(const double sums[3], double area)
{
	double reciprocal = 1.0 / area, mean = 0.0;
	for (int c = 0; c < 3; ++c) mean += sums[c] * reciprocal;
	return QUANTUM_SCALE * (mean / 3.0);
}

/* ---- Patches, and pictures at a share of their size */

/* A mask of the region, a byte a pixel: 1 where the condition holds */
typedef struct {
	int width, height;
	unsigned char *on;
} Marks;

static Marks makeMarks(int width, int height)
{
	Marks mask = {width, height, calloc((size_t)width * height, 1)};
	if (!mask.on) die(2, "out of memory", NULL);
	return mask;
}

/* -morphology Close Square:1: the largest of each pixel's 3 x 3 neighbours, then the smallest; past
 * the edge the edge's own pixels stand (the edge virtual pixels) */
static void spread(const Marks *from, Marks *to, int largest)
{
	for (int y = 0; y < from->height; ++y)
		for (int x = 0; x < from->width; ++x) {
			int value = largest ? 0 : 1;
			for (int dy = -1; dy <= 1; ++dy)
				for (int dx = -1; dx <= 1; ++dx) {
					int nx = x + dx < 0 ? 0 : x + dx >= from->width ? from->width - 1 : x + dx;
					int ny = y + dy < 0 ? 0 : y + dy >= from->height ? from->height - 1 : y + dy;
					int on = from->on[(size_t)ny * from->width + nx];
					value = largest ? (value | on) : (value & on);
				}
			to->on[(size_t)y * from->width + x] = (unsigned char)value;
		}
}

typedef struct {
	int x0, y0, x1, y1;
	long area, order;
} Patch;

/* Largest first; of two as large, the one whose first pixel comes first row by row */
static int byArea(const void *a, const void *b)
{
	const Patch *p = a, *q = b;
	if (p->area != q->area) return p->area > q->area ? -1 : 1;
	return p->order < q->order ? -1 : p->order > q->order;
}

/* Prints the patches of set pixels, each pixel joined to its eight neighbours */
static void printPatches(const Marks *mask)
{
	size_t size = (size_t)mask->width * mask->height, count = 0, capacity = 16;
	int *label = malloc(size * sizeof(int)), *stack = malloc(size * sizeof(int));
	Patch *patches = malloc(capacity * sizeof(Patch));
	if (!label || !stack || !patches) die(2, "out of memory", NULL);
	for (size_t i = 0; i < size; ++i) label[i] = -1;
	for (size_t start = 0; start < size; ++start) {
		if (!mask->on[start] || label[start] >= 0) continue;
		if (count == capacity) {
			capacity *= 2;
			patches = realloc(patches, capacity * sizeof(Patch));
			if (!patches) die(2, "out of memory", NULL);
		}
		Patch *patch = &patches[count];
		int sx = (int)(start % mask->width), sy = (int)(start / mask->width);
		*patch = (Patch){sx, sy, sx, sy, 0, (long)count};
		size_t top = 0;
		stack[top++] = (int)start;
		label[start] = (int)count;
		while (top) {
			int at = stack[--top], x = at % mask->width, y = at / mask->width;
			++patch->area;
			patch->x0 = x < patch->x0 ? x : patch->x0;
			patch->x1 = x > patch->x1 ? x : patch->x1;
			patch->y0 = y < patch->y0 ? y : patch->y0;
			patch->y1 = y > patch->y1 ? y : patch->y1;
			for (int dy = -1; dy <= 1; ++dy)
				for (int dx = -1; dx <= 1; ++dx) {
					int nx = x + dx, ny = y + dy;
					if (nx < 0 || ny < 0 || nx >= mask->width || ny >= mask->height) continue;
					int next = ny * mask->width + nx;
					if (mask->on[next] && label[next] < 0) {
						label[next] = (int)count;
						stack[top++] = next;
					}
				}
		}
		++count;
	}
	qsort(patches, count, sizeof(Patch), byArea);
	for (size_t i = 0; i < count; ++i)
		printf("%d %d %d %d %ld\n", patches[i].x1 - patches[i].x0 + 1, patches[i].y1 - patches[i].y0 + 1, patches[i].x0, patches[i].y0,
			patches[i].area);
	free(label);
	free(stack);
	free(patches);
}

/* -scale: a region (of quanta, three a pixel) taken to the size given, each new pixel the mean of the
 * old ones it covers in part or whole, summed in the order and with the roundings ImageMagick's
 * ScaleImage sums them */
static double *scaleRegion(const Picture *picture, Cut cut, int columns, int rows)
{
	int width = cut.x1 - cut.x0, height = cut.y1 - cut.y0;
	double *xVector = calloc((size_t)width * 3, sizeof(double)), *yVector = calloc((size_t)width * 3, sizeof(double));
	double *scanline = calloc((size_t)width * 3, sizeof(double)), *scaled = calloc((size_t)columns * 3 + 3, sizeof(double));
	double *out = malloc((size_t)columns * rows * 3 * sizeof(double));
	if (!xVector || !yVector || !scanline || !scaled || !out) die(2, "out of memory", NULL);
	int read = 0, nextRow = 1;
	double spanY = 1.0, scaleY = (double)rows / (double)height;
#define READ_ROW() \
	do { \
		for (int x = 0; x < width; ++x) \
			for (int c = 0; c < 3; ++c) xVector[x * 3 + c] = (double)(at(picture, cut.x0 + x, cut.y0 + read)[c] * 257); \
		++read; \
	} while (0)
	for (int y = 0; y < rows; ++y) {
		if (rows == height) {
			READ_ROW();
			memcpy(scanline, xVector, (size_t)width * 3 * sizeof(double));
		} else {
			while (scaleY < spanY) {
				if (nextRow && read < height) READ_ROW();
				for (int i = 0; i < width * 3; ++i) yVector[i] += scaleY * xVector[i];
				spanY -= scaleY;
				scaleY = (double)rows / (double)height;
				nextRow = 1;
			}
			if (nextRow && read < height) {
				READ_ROW();
				nextRow = 0;
			}
			for (int i = 0; i < width * 3; ++i) {
				scanline[i] = yVector[i] + spanY * xVector[i];
				yVector[i] = 0.0;
			}
			scaleY -= spanY;
			if (scaleY <= 0) {
				scaleY = (double)rows / (double)height;
				nextRow = 1;
			}
			spanY = 1.0;
		}
		double *row = out + (size_t)y * columns * 3;
		if (columns == width) {
			memcpy(row, scanline, (size_t)width * 3 * sizeof(double));
			continue;
		}
		double pixel[3] = {0, 0, 0}, spanX = 1.0, scaleX;
		int nextColumn = 0;
		double *t = scaled;
		for (int x = 0; x < width; ++x) {
			const double *s = scanline + x * 3;
			scaleX = (double)columns / (double)width;
			while (scaleX >= spanX) {
				if (nextColumn) {
					pixel[0] = pixel[1] = pixel[2] = 0.0;
					t += 3;
				}
				for (int c = 0; c < 3; ++c) {
					pixel[c] += spanX * s[c];
					t[c] = pixel[c];
				}
				scaleX -= spanX;
				spanX = 1.0;
				nextColumn = 1;
			}
			if (scaleX > 0) {
				if (nextColumn) {
					pixel[0] = pixel[1] = pixel[2] = 0.0;
					nextColumn = 0;
					t += 3;
				}
				for (int c = 0; c < 3; ++c) pixel[c] += scaleX * s[c];
				spanX -= scaleX;
			}
		}
		if (spanX > 0)
			for (int c = 0; c < 3; ++c) pixel[c] += spanX * scanline[(width - 1) * 3 + c];
		if (!nextColumn && (t - scaled) / 3 < columns)
			for (int c = 0; c < 3; ++c) t[c] = pixel[c];
		memcpy(row, scaled, (size_t)columns * 3 * sizeof(double));
	}
#undef READ_ROW
	/* each a quantum again */
	for (size_t i = 0; i < (size_t)columns * rows * 3; ++i) out[i] = out[i] <= 0.0 ? 0.0 : out[i] >= 65535.0 ? 65535.0 : (double)(unsigned)(out[i] + 0.5);
	free(xVector);
	free(yVector);
	free(scanline);
	free(scaled);
	return out;
}

/* ---- Questions */

static void usage(void)
{
	die(2, "usage: pixq shot|count|centroid|span|rgb|channel|coloured|bright|level|changed|moved|differ|components|colourspan|pixels|changedscaled ...", NULL);
}

static void needs(int argc, int count)
{
	if (argc != count) usage();
}

static int channelValue(const Picture *picture, int x, int y, int c)
{
	/* p{x,y} outside the picture reads its nearest edge */
	x = x < 0 ? 0 : x >= picture->width ? picture->width - 1 : x;
	y = y < 0 ? 0 : y >= picture->height ? picture->height - 1 : y;
	return (int)(255.0 * (QUANTUM_SCALE * (double)(at(picture, x, y)[c] * 257)));
}

int main(int argc, char **argv)
{
	if (argc < 2) usage();
	const char *question = argv[1];
	if (!strcmp(question, "shot")) {
		needs(argc, 4);
		return shot(argv[2], argv[3]);
	}
	if (argc < 3) usage();
	Picture picture;
	if (!strcmp(question, "rgb") || !strcmp(question, "channel")) {
		int channel = -1;
		if (!strcmp(question, "channel")) {
			needs(argc, 6);
			if (strlen(argv[5]) != 1 || !strchr("rgb", argv[5][0])) die(2, "not a channel (r, g or b)", argv[5]);
			channel = (int)(strchr("rgb", argv[5][0]) - "rgb");
		} else
			needs(argc, 5);
		int x = number(argv[3]), y = number(argv[4]);
		readPicture(argv[2], &picture);
		if (channel >= 0) printf("%d\n", channelValue(&picture, x, y, channel));
		else printf("%d %d %d\n", channelValue(&picture, x, y, 0), channelValue(&picture, x, y, 1), channelValue(&picture, x, y, 2));
		return 0;
	}
	if (!strcmp(question, "count") || !strcmp(question, "centroid") || !strcmp(question, "span")) {
		needs(argc, 8);
		Node *condition = parseCondition(argv[7]);
		readPicture(argv[2], &picture);
		Cut cut = region(&picture, argv + 3);
		long n = 0;
		double sx = 0.0, sy = 0.0;
		int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
		for (int y = cut.y0; y < cut.y1; ++y)
			for (int x = cut.x0; x < cut.x1; ++x)
				if (holds(condition, at(&picture, x, y))) {
					int rx = x - cut.x0, ry = y - cut.y0;
					if (!n) x0 = x1 = rx, y0 = y1 = ry;
					x0 = rx < x0 ? rx : x0;
					x1 = rx > x1 ? rx : x1;
					y0 = ry < y0 ? ry : y0;
					y1 = ry > y1 ? ry : y1;
					sx += rx;
					sy += ry;
					++n;
				}
		if (!strcmp(question, "count")) printf("%ld\n", n);
		else if (!strcmp(question, "span")) {
			if (n) printf("%d %d %d %d\n", x0, y0, x1, y1);
		} else if (n)
			/* the offset as given, which is where the region starts */
			printf("%.1f %.1f %ld\n", number(argv[5]) + sx / n, number(argv[6]) + sy / n, n);
		else
			printf("0 0 0\n");
		return 0;
	}
	if (!strcmp(question, "coloured") || !strcmp(question, "colourspan")) {
		needs(argc, 8);
		const char *name = argv[7];
		unsigned value;
		char rest;
		if (name[0] != '#' || strlen(name) != 7 || sscanf(name + 1, "%6x%c", &value, &rest) != 1) die(2, "expected a colour as #RRGGBB", name);
		unsigned char colour[3] = {value >> 16, (value >> 8) & 255, value & 255}, white[3] = {255, 255, 255};
		readPicture(argv[2], &picture);
		Cut cut = region(&picture, argv + 3);
		double fuzz = percent("3%"), sums[3] = {0, 0, 0};
		long n = 0;
		int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
		for (int y = cut.y0; y < cut.y1; ++y)
			for (int x = cut.x0; x < cut.x1; ++x) {
				const unsigned char *pixel = at(&picture, x, y);
				/* the colour turns white, then all that is not (nearly) white turns black: what
				 * was nearly white stays as it was */
				int isColour = similar(pixel, colour, fuzz), nearlyWhite = !isColour && similar(pixel, white, fuzz);
				for (int c = 0; c < 3; ++c) sums[c] += isColour ? 65535.0 : nearlyWhite ? pixel[c] * 257.0 : 0.0;
				if (isColour || nearlyWhite) {
					int rx = x - cut.x0, ry = y - cut.y0;
					if (!n++) x0 = x1 = rx, y0 = y1 = ry;
					x0 = rx < x0 ? rx : x0;
					x1 = rx > x1 ? rx : x1;
					y1 = ry;
				}
			}
		double w = cut.x1 - cut.x0, h = cut.y1 - cut.y0;
		if (!strcmp(question, "coloured")) printf("%d\n", (int)(fxMean(sums, w * h) * w * h));
		else if (n)
			printf("%d %d %d %d\n", x0, y0, x1, y1);
		return 0;
	}
	if (!strcmp(question, "components")) {
		if (argc < 8) usage();
		Node *condition = parseCondition(argv[7]);
		int closed = 0;
		const char *other = NULL;
		for (int i = 8; i < argc; ++i) {
			if (!strcmp(argv[i], "closed")) closed = 1;
			else if (!strcmp(argv[i], "unless") && i + 1 < argc) other = argv[++i];
			else usage();
		}
		readPicture(argv[2], &picture);
		Cut cut = region(&picture, argv + 3);
		Picture second = {0, 0, NULL};
		if (other) {
			readPicture(other, &second);
			if (second.width != picture.width || second.height != picture.height) die(2, "the pictures differ in size", other);
		}
		Marks mask = makeMarks(cut.x1 - cut.x0, cut.y1 - cut.y0);
		for (int y = cut.y0; y < cut.y1; ++y)
			for (int x = cut.x0; x < cut.x1; ++x)
				mask.on[(size_t)(y - cut.y0) * mask.width + (x - cut.x0)] =
					holds(condition, at(&picture, x, y)) && !(other && holds(condition, at(&second, x, y)));
		if (closed) {
			Marks grown = makeMarks(mask.width, mask.height);
			spread(&mask, &grown, 1);
			spread(&grown, &mask, 0);
		}
		printPatches(&mask);
		return 0;
	}
	if (!strcmp(question, "pixels")) {
		needs(argc, 7);
		readPicture(argv[2], &picture);
		Cut cut = region(&picture, argv + 3);
		for (int y = cut.y0; y < cut.y1; ++y)
			for (int x = cut.x0; x < cut.x1; ++x) {
				const unsigned char *pixel = at(&picture, x, y);
				printf("%d %d %d %d %d\n", x, y, pixel[0], pixel[1], pixel[2]);
			}
		return 0;
	}
	if (!strcmp(question, "changedscaled")) {
		needs(argc, 10);
		char *end;
		double share = strtod(argv[8], &end);
		if (end == argv[8] || strcmp(end, "%") != 0 || share <= 0.0) die(2, "expected a share in percent", argv[8]);
		double threshold = percent(argv[9]);
		Picture second;
		readPicture(argv[2], &picture);
		readPicture(argv[3], &second);
		Cut cut = region(&picture, argv + 4), cut2 = region(&second, argv + 4);
		if (cut.x1 - cut.x0 != cut2.x1 - cut2.x0 || cut.y1 - cut.y0 != cut2.y1 - cut2.y0) die(2, "the regions differ in size", NULL);
		/* the size as ImageMagick rounds a share of it; where either side would come to nothing it
		 * keeps the region's own size */
		int columns = (int)(share * (cut.x1 - cut.x0) / 100.0 + 0.5), rows = (int)(share * (cut.y1 - cut.y0) / 100.0 + 0.5);
		if (columns < 1 || rows < 1) {
			columns = cut.x1 - cut.x0;
			rows = cut.y1 - cut.y0;
		}
		double *a = scaleRegion(&picture, cut, columns, rows), *b = scaleRegion(&second, cut2, columns, rows);
		long n = 0;
		for (size_t i = 0; i < (size_t)columns * rows; ++i)
			n += greyOfQuanta(fabs(a[i * 3] - b[i * 3]), fabs(a[i * 3 + 1] - b[i * 3 + 1]), fabs(a[i * 3 + 2] - b[i * 3 + 2])) > threshold;
		printf("%ld\n", n);
		return 0;
	}
	if (!strcmp(question, "bright") || !strcmp(question, "level")) {
		needs(argc, !strcmp(question, "bright") ? 8 : 7);
		double threshold = !strcmp(question, "bright") ? percent(argv[7]) : 0.0;
		readPicture(argv[2], &picture);
		Cut cut = region(&picture, argv + 3);
		long n = 0;
		double sum = 0.0;
		for (int y = cut.y0; y < cut.y1; ++y)
			for (int x = cut.x0; x < cut.x1; ++x) {
				unsigned g = grey(at(&picture, x, y));
				n += g > threshold;
				sum += g;
			}
		if (!strcmp(question, "bright")) printf("%ld\n", n);
		else {
			double sums[3] = {sum, sum, sum};
			printf("%d\n", (int)(255.0 * fxMean(sums, (double)(cut.x1 - cut.x0) * (cut.y1 - cut.y0))));
		}
		return 0;
	}
	if (!strcmp(question, "changed") || !strcmp(question, "moved")) {
		needs(argc, 9);
		double threshold = percent(argv[8]);
		Picture second;
		readPicture(argv[2], &picture);
		readPicture(argv[3], &second);
		Cut cut = region(&picture, argv + 4);
		long n = 0;
		for (int y = cut.y0; y < cut.y1; ++y)
			for (int x = cut.x0; x < cut.x1; ++x) {
				const unsigned char *a = at(&picture, x, y);
				unsigned char difference[3] = {0, 0, 0};
				/* the second picture laid over the first at its top left: where it does not
				 * reach, the first stays as it is */
				if (x < second.width && y < second.height) {
					const unsigned char *b = at(&second, x, y);
					for (int c = 0; c < 3; ++c) difference[c] = (unsigned char)abs((int)a[c] - (int)b[c]);
				} else
					memcpy(difference, a, 3);
				n += grey(difference) > threshold;
			}
		if (!strcmp(question, "changed")) printf("%ld\n", n);
		else printf("%ld %ld\n", n, (long)(cut.x1 - cut.x0) * (cut.y1 - cut.y0));
		return 0;
	}
	if (!strcmp(question, "differ")) {
		needs(argc, 11);
		Picture second;
		double fuzz = percent(argv[10]);
		readPicture(argv[2], &picture);
		readPicture(argv[7], &second);
		Cut a = region(&picture, argv + 3);
		char *secondRegion[4] = {argv[3], argv[4], argv[8], argv[9]};
		Cut b = region(&second, secondRegion);
		if (a.x1 - a.x0 != b.x1 - b.x0 || a.y1 - a.y0 != b.y1 - b.y0) die(2, "the regions differ in size", NULL);
		long n = 0;
		for (int y = 0; y < a.y1 - a.y0; ++y)
			for (int x = 0; x < a.x1 - a.x0; ++x) {
				const unsigned char *p = at(&picture, a.x0 + x, a.y0 + y), *q = at(&second, b.x0 + x, b.y0 + y);
				/* compare -metric AE counts a pixel whose channels any differ by more than the fuzz */
				int differs = 0;
				for (int c = 0; c < 3; ++c) differs |= 257.0 * abs((int)p[c] - (int)q[c]) > fuzz;
				n += differs;
			}
		printf("%ld\n", n);
		return 0;
	}
	usage();
	return 2;
}
