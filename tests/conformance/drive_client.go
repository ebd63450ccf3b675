// Google's own Go client for Drive v3, run against a Drive endpoint (our emulator in the tests; real Google when a
// maintainer points it there). Every call the program makes must succeed as the client library sees it.
//
//	drive_client -base URL -client-id ID -client-secret S -refresh-token T [-data DIR]
//	drive_client ... -upload FILE -chunk BYTES    uploads one file and prints the seconds it took (bench peer)
package main

import (
	"bytes"
	"context"
	"crypto/md5"
	"encoding/hex"
	"flag"
	"fmt"
	"io"
	"os"
	"path/filepath"
	"strings"
	"time"

	"golang.org/x/oauth2"
	"google.golang.org/api/drive/v3"
	"google.golang.org/api/googleapi"
	"google.golang.org/api/option"
)

var (
	base         = flag.String("base", "", "scheme://host:port of the OAuth and Drive endpoints")
	clientID     = flag.String("client-id", "", "OAuth client id")
	clientSecret = flag.String("client-secret", "", "OAuth client secret")
	refreshToken = flag.String("refresh-token", "", "refresh token of the account")
	dataDir      = flag.String("data", "", "the emulator's data folder, to compare stored content")
	uploadPath   = flag.String("upload", "", "upload only this file and print the seconds it took")
	chunkSize    = flag.Int("chunk", googleapi.DefaultUploadChunkSize, "chunk size of -upload")
	parentID     = flag.String("parent", "root", "folder of -upload")
)

const folderType = "application/vnd.google-apps.folder"

var failures int

func check(what string, err error) bool {
	if err != nil {
		fmt.Printf("FAIL %s: %v\n", what, err)
		failures++
		return false
	}
	fmt.Printf("ok   %s\n", what)
	return true
}

func expect(what string, good bool, detail string) {
	if good {
		check(what, nil)
	} else {
		check(what, fmt.Errorf("%s", detail))
	}
}

func md5Hex(data []byte) string {
	sum := md5.Sum(data)
	return hex.EncodeToString(sum[:])
}

// Content that differs at every offset, so a chunk stored at the wrong place changes the MD5.
func content(size int64, seed byte) []byte {
	data := make([]byte, size)
	for i := range data {
		data[i] = byte(int64(i)*7%251) ^ seed
	}
	return data
}

func service(ctx context.Context) (*drive.Service, error) {
	config := &oauth2.Config{
		ClientID:     *clientID,
		ClientSecret: *clientSecret,
		Endpoint: oauth2.Endpoint{
			AuthURL:   *base + "/o/oauth2/v2/auth",
			TokenURL:  *base + "/token",
			AuthStyle: oauth2.AuthStyleInParams,
		},
		Scopes: []string{drive.DriveFileScope},
	}
	// No access token yet: the first call refreshes through the token endpoint.
	token := &oauth2.Token{RefreshToken: *refreshToken, Expiry: time.Now().Add(-time.Hour)}
	client := config.Client(ctx, token)
	return drive.NewService(ctx, option.WithHTTPClient(client), option.WithEndpoint(*base+"/drive/v3/"))
}

func upload(ctx context.Context, srv *drive.Service, name, parent string, data []byte, chunk int,
	properties map[string]string) (*drive.File, error) {
	file := &drive.File{Name: name, Parents: []string{parent}, AppProperties: properties}
	return srv.Files.Create(file).
		Media(bytes.NewReader(data), googleapi.ChunkSize(chunk), googleapi.ContentType("video/mp4")).
		Fields("id, name, size, md5Checksum, parents, appProperties").
		Context(ctx).Do()
}

// The file is read while it is sent and hashed on the way, as a sync tool checks what it sent.
func benchUpload(ctx context.Context, srv *drive.Service) int {
	started := time.Now()
	file, err := os.Open(*uploadPath)
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		return 1
	}
	defer file.Close()
	hash := md5.New()
	stored, err := srv.Files.Create(&drive.File{Name: filepath.Base(*uploadPath), Parents: []string{*parentID}}).
		Media(io.TeeReader(file, hash), googleapi.ChunkSize(*chunkSize), googleapi.ContentType("video/mp4")).
		Fields("id, md5Checksum").Context(ctx).Do()
	elapsed := time.Since(started).Seconds()
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		return 1
	}
	if stored.Md5Checksum != hex.EncodeToString(hash.Sum(nil)) {
		fmt.Fprintf(os.Stderr, "stored MD5 %s differs\n", stored.Md5Checksum)
		return 1
	}
	fmt.Printf("%.3f\n", elapsed)
	return 0
}

func main() {
	flag.Parse()
	if *base == "" || *clientID == "" || *refreshToken == "" {
		fmt.Fprintln(os.Stderr, "drive_client: -base, -client-id and -refresh-token are required")
		os.Exit(2)
	}
	ctx := context.Background()
	srv, err := service(ctx)
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	if *uploadPath != "" {
		os.Exit(benchUpload(ctx, srv))
	}

	about, err := srv.About.Get().Fields("storageQuota", "user").Context(ctx).Do()
	if check("about.get storageQuota,user", err) {
		expect("about.get names the user", about.User != nil && about.User.EmailAddress != "" &&
			about.User.PermissionId != "", fmt.Sprintf("%+v", about.User))
	}
	var usageBefore int64
	if about != nil && about.StorageQuota != nil {
		usageBefore = about.StorageQuota.UsageInDrive
	}

	folder, err := srv.Files.Create(&drive.File{Name: "conformance", MimeType: folderType}).
		Fields("id").Context(ctx).Do()
	if !check("files.create folder", err) {
		os.Exit(1)
	}

	const mib = 1 << 20
	uploads := []struct {
		name  string
		size  int64
		chunk int
	}{
		{"multiple of the chunk.mp4", 4 * mib, 1 * mib},
		{"not a multiple.mp4", 3*mib + 12345, 1 * mib},
		{"smallest chunks.mp4", 1*mib + 1, googleapi.MinUploadChunkSize},
		{"default chunks.mp4", 40 * mib, googleapi.DefaultUploadChunkSize},
		{"default chunks, multiple.mp4", 32 * mib, googleapi.DefaultUploadChunkSize},
		{"small, multipart.mp4", 1000, googleapi.DefaultUploadChunkSize},
		{"empty.mp4", 0, googleapi.DefaultUploadChunkSize},
	}
	var total int64
	ids := map[string]string{}
	for i, each := range uploads {
		data := content(each.size, byte(i))
		fingerprint := fmt.Sprintf("fp-%d", i)
		what := fmt.Sprintf("files.create upload %q (%d bytes, chunk %d)", each.name, each.size, each.chunk)
		file, err := upload(ctx, srv, each.name, folder.Id, data, each.chunk, map[string]string{"fingerprint": fingerprint})
		if !check(what, err) {
			continue
		}
		total += each.size
		ids[each.name] = file.Id
		expect(what+": MD5 and size", file.Md5Checksum == md5Hex(data) && file.Size == each.size,
			fmt.Sprintf("got %s/%d, want %s/%d", file.Md5Checksum, file.Size, md5Hex(data), each.size))
		expect(what+": parent and properties", len(file.Parents) == 1 && file.Parents[0] == folder.Id &&
			file.AppProperties["fingerprint"] == fingerprint, fmt.Sprintf("%v %v", file.Parents, file.AppProperties))
		if *dataDir != "" {
			stored, err := os.ReadFile(filepath.Join(*dataDir, "files", file.Id))
			expect(what+": stored content", err == nil && bytes.Equal(stored, data),
				fmt.Sprintf("%v, %d bytes", err, len(stored)))
		}
	}

	inFolder := fmt.Sprintf("'%s' in parents and trashed = false", folder.Id)
	byName, err := srv.Files.List().Q("name = 'not a multiple.mp4' and " + inFolder).
		Fields("files(id, name, size)").Context(ctx).Do()
	if check("files.list q name, parents, trashed", err) {
		expect("files.list by name finds one", len(byName.Files) == 1 && byName.Files[0].Id == ids["not a multiple.mp4"],
			fmt.Sprintf("%d files", len(byName.Files)))
	}
	byProperty, err := srv.Files.List().
		Q("appProperties has { key='fingerprint' and value='fp-1' } and trashed = false").
		Fields("files(id, md5Checksum, appProperties)").Context(ctx).Do()
	if check("files.list q appProperties", err) {
		expect("files.list by property finds one", len(byProperty.Files) == 1 &&
			byProperty.Files[0].Id == ids["not a multiple.mp4"], fmt.Sprintf("%d files", len(byProperty.Files)))
	}
	var names []string
	pages := 0
	err = srv.Files.List().Q(inFolder).PageSize(3).Fields("nextPageToken, files(name, size)").Context(ctx).
		Pages(ctx, func(page *drive.FileList) error {
			pages++
			for _, f := range page.Files {
				names = append(names, f.Name)
			}
			return nil
		})
	if check("files.list paging", err) {
		expect("files.list pages hold every upload", len(names) == len(ids) && pages == (len(ids)+2)/3,
			fmt.Sprintf("%d names in %d pages: %s", len(names), pages, strings.Join(names, ", ")))
	}

	id := ids["small, multipart.mp4"]
	got, err := srv.Files.Get(id).Fields("id, name, size, md5Checksum, trashed").Context(ctx).Do()
	if check("files.get", err) {
		expect("files.get answers the file", got.Name == "small, multipart.mp4" && got.Size == 1000 && !got.Trashed,
			fmt.Sprintf("%+v", got))
	}
	trashed, err := srv.Files.Update(id, &drive.File{Trashed: true}).Fields("id, trashed").Context(ctx).Do()
	if check("files.update trashed", err) {
		expect("files.update trashes", trashed.Trashed, "not trashed")
	}
	again, err := srv.Files.List().Q("name = 'small, multipart.mp4' and " + inFolder).Context(ctx).Do()
	if check("files.list after trashing", err) {
		expect("trashed file left the listing", len(again.Files) == 0, fmt.Sprintf("%d files", len(again.Files)))
	}
	got, err = srv.Files.Get(id).Fields("trashed").Context(ctx).Do()
	if check("files.get trashed file", err) {
		expect("files.get says trashed", got.Trashed, "not trashed")
	}

	about, err = srv.About.Get().Fields("storageQuota").Context(ctx).Do()
	if check("about.get storageQuota after uploads", err) && about.StorageQuota != nil {
		// Trashed files still count against the quota.
		expect("usage grew by what was uploaded", about.StorageQuota.UsageInDrive-usageBefore == total,
			fmt.Sprintf("usage %d -> %d, uploaded %d", usageBefore, about.StorageQuota.UsageInDrive, total))
	}

	// What this run made goes to the trash, so a run against a real account leaves it tidy.
	_, err = srv.Files.Update(folder.Id, &drive.File{Trashed: true}).Context(ctx).Do()
	check("files.update trashes the folder", err)

	if failures > 0 {
		fmt.Printf("%d call(s) failed\n", failures)
		os.Exit(1)
	}
	fmt.Println("every call succeeded")
}
