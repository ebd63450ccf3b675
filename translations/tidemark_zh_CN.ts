<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AccountFile</name>
    <message>
        <source>%1; the settings are kept in memory and written with the next change</source>
        <translation>%1，设置暂存于内存，下次更改时写入</translation>
    </message>
</context>
<context>
    <name>AuthError</name>
    <message>
        <source>Could not exchange the authorization code for a token: %1</source>
        <translation>通过授权码换取 Token 失败: %1</translation>
    </message>
    <message>
        <source>The Google Cloud Client ID or Client Secret is not set: set them in the preferences.</source>
        <translation>尚未配置 Google Cloud Client ID 或 Client Secret，请前往设置配置。</translation>
    </message>
    <message>
        <source>Could not build a valid OAuth authorization link.</source>
        <translation>无法构建合法的 OAuth 授权请求链接。</translation>
    </message>
    <message>
        <source>Could not listen for the sign-in on 127.0.0.1; the port may be in use.</source>
        <translation>启动本地 127.0.0.1 授权回调监听失败，端口可能被占用。</translation>
    </message>
    <message>
        <source>The sign-in in the browser was cancelled.</source>
        <translation>用户已取消网页端授权。</translation>
    </message>
    <message>
        <source>Not signed in to a Google account: sign in first.</source>
        <translation>尚未登录 Google 账号，请在控制台先点击授权登录。</translation>
    </message>
    <message>
        <source>The Google sign-in expired or was revoked: sign in again.</source>
        <translation>Google 登录已过期或已被撤销，请重新登录。</translation>
    </message>
    <message>
        <source>Google&apos;s sign-in service is unavailable for now (status %1); try again later.</source>
        <translation>Google 登录服务暂时不可用 (状态码 %1)，稍后重试。</translation>
    </message>
</context>
<context>
    <name>AuthManager</name>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
</context>
<context>
    <name>ChunkTransfer</name>
    <message>
        <source>Invalid Range answer: %1</source>
        <translation>无效的 Range 应答: %1</translation>
    </message>
    <message>
        <source>Range beyond the bytes sent: %1</source>
        <translation>Range 超出已发送的字节: %1</translation>
    </message>
    <message>
        <source>The server took no data</source>
        <translation>服务器未接收任何数据</translation>
    </message>
</context>
<context>
    <name>CleanUp</name>
    <message>
        <source>Clean Selected (%1)</source>
        <translation>清理勾选 (%1)</translation>
    </message>
    <message>
        <source>Clean All Synced (%1)</source>
        <translation>一键清理所有已同步 (%1)</translation>
    </message>
    <message>
        <source>Delete Media File Completely?</source>
        <translation>确认彻底删除素材？</translation>
    </message>
    <message>
        <source>File: %1
Size: %2

This will permanently delete the file from the SD card to free space. This cannot be undone!</source>
        <translation>文件：%1
大小：%2

该操作将直接从相机 SD 卡/存储中彻底删除该文件以释放空间，此操作不可撤销！</translation>
    </message>
    <message>
        <source>Batch Clean Media Files?</source>
        <translation>确认批量清理素材？</translation>
    </message>
    <message>
        <source>Delete Permanently</source>
        <translation>彻底删除</translation>
    </message>
    <message>
        <source>🗑️ Successfully freed %1 on camera storage!</source>
        <translation>🗑️ 成功释放 %1 相机存储空间！</translation>
    </message>
    <message>
        <source>Checking in Drive before deleting… %1%</source>
        <translation>删除前正在 Drive 中核对… %1%</translation>
    </message>
    <message>
        <source>Deleted %1, kept %2: only files Drive holds are deleted.</source>
        <translation>已删除 %1 个，保留 %2 个：只删除 Drive 中已有的文件。</translation>
    </message>
    <message>
        <source>Kept %1: %2</source>
        <extracomment>%1 is a file name, %2 why it stayed on the card</extracomment>
        <translation>已保留 %1：%2</translation>
    </message>
    <message>
        <source>…and %1 more kept</source>
        <translation>……另有 %1 个已保留</translation>
    </message>
    <message>
        <source>not in Drive</source>
        <translation>不在 Drive 中</translation>
    </message>
    <message>
        <source>Drive copy differs</source>
        <translation>Drive 中的副本与此文件不同</translation>
    </message>
    <message>
        <source>Drive could not be reached</source>
        <translation>无法连接 Drive</translation>
    </message>
    <message>
        <source>sign in to Google again</source>
        <translation>需要重新登录 Google 账号</translation>
    </message>
    <message>
        <source>the file changed on the card</source>
        <translation>卡上的文件已改变</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>无法读取该文件</translation>
    </message>
    <message>
        <source>the card was removed</source>
        <translation>存储卡已被移除</translation>
    </message>
    <message>
        <source>Could not delete the file: %1</source>
        <translation>删除文件失败: %1</translation>
    </message>
    <message>
        <source>Some files could not be deleted: %1</source>
        <translation>部分文件删除失败: %1</translation>
    </message>
    <message numerus="yes">
        <source>Cleanable: %n item(s) (%1)</source>
        <translation>
            <numerusform>可清理勾选: %n 项 (%1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This will permanently delete %n file(s) from the SD card, reclaiming approx. %1 of space!

Please make sure these files are safely backed up to Google Drive.</source>
        <translation>
            <numerusform>即将从相机 SD 卡中物理彻底删除 %n 个文件，预计释放 %1 空间！

此操作不可撤销，请确认所选文件均已安全备份至 Google Drive。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Clean (%n file(s))</source>
        <translation>
            <numerusform>彻底清理 (%n 个文件)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) wait in the upload queue and stay on the card.</source>
        <translation>
            <numerusform>%n 个素材仍在上传队列中，暂不删除。</numerusform>
        </translation>
    </message>
    <message>
        <source>Deletes %1 files (%2, with their proxy files) from the card. Each goes only once Google Drive confirms its copy by content; a file Drive does not confirm stays on the card.

This cannot be undone.</source>
        <translation>将从存储卡删除 %1 个文件（%2，连同其代理文件）。每个文件只有在 Google Drive 按内容确认副本后才会删除；未确认的文件会留在卡上。

此操作不可撤销。</translation>
    </message>
    <message>
        <source>File: %1
Size: %2

Deleted from the card only once Google Drive confirms its copy by content (junk and damaged files: at once). This cannot be undone.</source>
        <translation>文件：%1
大小：%2

只有在 Google Drive 按内容确认副本后才会从卡上删除（废片与损坏文件立即删除）。此操作不可撤销。</translation>
    </message>
</context>
<context>
    <name>ConnectedDevice</name>
    <message>
        <source>%1 (memory card)</source>
        <translation>%1 (存储卡)</translation>
    </message>
    <message>
        <source>%1 (internal storage)</source>
        <translation>%1 (机身存储)</translation>
    </message>
</context>
<context>
    <name>DJIDeviceType</name>
    <message>
        <source>DJI 360 Camera</source>
        <translation>DJI 360 全景相机</translation>
    </message>
    <message>
        <source>DJI Media Device (card reader/direct)</source>
        <translation>DJI 媒体设备 (读卡器/直连)</translation>
    </message>
</context>
<context>
    <name>Drive</name>
    <message>
        <source>Sign-in expired: sign in again</source>
        <translation>Google 登录已失效，请重新登录</translation>
    </message>
    <message>
        <source>Google no longer accepts Tidemark&apos;s sign-in (it expired or was revoked). Sign in again to keep syncing; nothing was lost.</source>
        <translation>Google 已不再接受 Tidemark 的登录（已过期或被撤销）。请重新登录以继续同步，已上传的内容不受影响。</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>重新登录</translation>
    </message>
    <message>
        <source>Tidemark needs you to sign in again</source>
        <translation>Tidemark 需要重新登录</translation>
    </message>
    <message>
        <source>Google Drive is full: the upload stopped. Free space in Drive, then sync again; files in progress resume.</source>
        <translation>Google Drive 存储空间已满，上传已停止。请释放云端空间后再同步，未完成的文件会继续上传。</translation>
    </message>
    <message>
        <source>Drive&apos;s daily upload limit reached; the next sync resumes</source>
        <translation>已达到 Google Drive 每日上传上限，下次同步时继续</translation>
    </message>
    <message>
        <source>Waiting for Google Drive, retrying in %1 s</source>
        <translation>正在等待 Google Drive，%1 秒后重试</translation>
    </message>
    <message>
        <source>Drive has %1 free; the selection needs %2</source>
        <extracomment>%1 is Drive&apos;s free space, %2 the size of the selected items</extracomment>
        <translation>Google Drive 剩余 %1，所选素材需要 %2</translation>
    </message>
    <message>
        <source>Before it stopped: %1 uploaded, %2 skipped, %3 transferred.</source>
        <translation>停止前已上传 %1 个，跳过 %2 个，传输 %3。</translation>
    </message>
    <message>
        <source>Tidemark cannot reach this folder. With the Drive permission it asks for (drive.file) Tidemark can use only folders it made itself, in My Drive (not in a shared drive): enter a folder name, or the link of a folder Tidemark made.</source>
        <translation>Tidemark 无法访问此文件夹。Tidemark 申请的 Drive 权限 (drive.file) 只允许使用它自己在“我的云端硬盘”中创建的文件夹（不支持共享云端硬盘）：请填写文件夹名称，或 Tidemark 创建的文件夹链接。</translation>
    </message>
    <message>
        <source>This link names a file, not a folder: paste the link of a folder.</source>
        <translation>该链接指向文件而不是文件夹，请粘贴文件夹链接。</translation>
    </message>
</context>
<context>
    <name>DriveAnswerText</name>
    <message>
        <source>Google Drive gave no answer.</source>
        <translation>Google Drive 没有应答。</translation>
    </message>
    <message>
        <source>Google Drive is unavailable for now (status %1); try again later.</source>
        <translation>Google Drive 暂时不可用 (状态码 %1)，请稍后重试。</translation>
    </message>
    <message>
        <source>Google Drive is receiving too many requests (status %1); try again in a few minutes.</source>
        <translation>Google Drive 收到的请求过多 (状态码 %1)，请过几分钟再试。</translation>
    </message>
    <message>
        <source>Google Drive refused the access token (status %1): sign in again.</source>
        <translation>Google Drive 拒绝了访问令牌 (状态码 %1)，请重新登录。</translation>
    </message>
    <message>
        <source>Google Drive no longer knows this item (status %1).</source>
        <translation>Google Drive 中已找不到该项目 (状态码 %1)。</translation>
    </message>
    <message>
        <source>Google Drive refused the request (status %1).</source>
        <translation>Google Drive 拒绝了请求 (状态码 %1)。</translation>
    </message>
    <message>
        <source>Google Drive refused the request (status %1): %2</source>
        <translation>Google Drive 拒绝了请求 (状态码 %1): %2</translation>
    </message>
    <message>
        <source>Google Drive gave an answer Tidemark cannot use (status %1).</source>
        <translation>Google Drive 返回了 Tidemark 无法使用的应答 (状态码 %1)。</translation>
    </message>
    <message>
        <source>Google Drive gave an answer Tidemark cannot use (status %1): %2</source>
        <translation>Google Drive 返回了 Tidemark 无法使用的应答 (状态码 %1): %2</translation>
    </message>
</context>
<context>
    <name>DriveRequestError</name>
    <message>
        <source>Could not look up the Google Drive folder</source>
        <translation>查找 Google Drive 文件夹失败</translation>
    </message>
    <message>
        <source>Could not create the Google Drive folder</source>
        <translation>创建 Google Drive 文件夹失败</translation>
    </message>
    <message>
        <source>Could not start the Google Drive upload session</source>
        <translation>初始化 Google Drive 上传会话失败</translation>
    </message>
    <message>
        <source>Could not query the Google Drive upload session</source>
        <translation>查询 Google Drive 上传会话失败</translation>
    </message>
    <message>
        <source>Could not query the Google Drive file</source>
        <translation>查询 Google Drive 文件失败</translation>
    </message>
    <message>
        <source>Could not move the Google Drive file to the trash</source>
        <translation>将 Google Drive 文件移到回收站失败</translation>
    </message>
    <message>
        <source>Cannot reach the target Google Drive folder (Tidemark can use only folders it created)</source>
        <translation>无法访问目标 Google Drive 文件夹（Tidemark 只能使用它自己创建的文件夹）</translation>
    </message>
    <message>
        <source>Could not query the Google Drive account</source>
        <translation>查询 Google Drive 账号信息失败</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 says what failed, %2 why: Drive&apos;s answer as a sentence, or the folder named</extracomment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>DriveUnauthorizedError</name>
    <message>
        <source>Google Drive refused the access token (status 401): sign in again.</source>
        <translation>Google Drive 拒绝了访问令牌 (状态码 401)，请重新登录。</translation>
    </message>
</context>
<context>
    <name>Eject</name>
    <message>
        <source>%1 is in use: close the programs that have files open on it, then eject again</source>
        <translation>%1 正在被使用：请关闭打开其中文件的程序后再推出</translation>
    </message>
    <message>
        <source>The system refused to eject %1: %2</source>
        <extracomment>%1 is the card&apos;s name, %2 the system&apos;s own message</extracomment>
        <translation>系统拒绝推出 %1：%2</translation>
    </message>
    <message>
        <source>%1 is no longer mounted</source>
        <translation>%1 已不再挂载</translation>
    </message>
    <message>
        <source>Cannot eject %1: the disk service (UDisks2) is not running; unmount it with your file manager</source>
        <translation>无法推出 %1：磁盘服务 (UDisks2) 未运行，请在文件管理器中卸载</translation>
    </message>
    <message>
        <source>Eject</source>
        <extracomment>a button: unmount the card so it can be pulled out</extracomment>
        <translation>推出</translation>
    </message>
    <message>
        <source>Open</source>
        <extracomment>a notification&apos;s button that opens the panel</extracomment>
        <translation>打开</translation>
    </message>
    <message>
        <source>To eject the card, open Tidemark from its tray icon.</source>
        <translation>如需推出存储卡，请从托盘图标打开 Tidemark。</translation>
    </message>
    <message>
        <source>%1 can be removed now</source>
        <translation>现在可以取出 %1</translation>
    </message>
    <message>
        <source>%1 is being read by a sync or a check: let it end or cancel it, then eject</source>
        <translation>%1 正在被同步或校验读取：请等待其结束或取消后再推出</translation>
    </message>
    <message>
        <source>Eject %1</source>
        <extracomment>a menu entry and a button&apos;s accessible name: %1 is the card&apos;s name</extracomment>
        <translation>推出 %1</translation>
    </message>
</context>
<context>
    <name>Ledger</name>
    <message>
        <source>Ledger file: %1; the records are kept in memory and written later</source>
        <extracomment>%1 says why the ledger file could not be written</extracomment>
        <translation>账本文件：%1，记录暂存于内存，稍后重试</translation>
    </message>
</context>
<context>
    <name>NetworkError</name>
    <message>
        <source>Google did not answer in time; the connection may be down or very slow.</source>
        <translation>Google 未能及时应答，网络可能已断开或非常缓慢。</translation>
    </message>
    <message>
        <source>A secure connection to Google could not be made.</source>
        <translation>无法与 Google 建立安全连接。</translation>
    </message>
    <message>
        <source>The proxy server failed: check the proxy settings.</source>
        <translation>代理服务器出错，请检查代理设置。</translation>
    </message>
    <message>
        <source>Cannot reach Google: check the network connection.</source>
        <translation>无法连接 Google，请检查网络连接。</translation>
    </message>
    <message>
        <source>The connection to Google failed: %1</source>
        <extracomment>%1 is the network library&apos;s own (English) text</extracomment>
        <translation>与 Google 的连接失败: %1</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Tidemark Sync Incomplete</source>
        <translation>Tidemark 同步未完成</translation>
    </message>
    <message>
        <source>Tidemark Media Sync Completed</source>
        <translation>Tidemark 素材同步完成</translation>
    </message>
    <message>
        <source>Upload failed: %1</source>
        <translation>上传失败: %1</translation>
    </message>
    <message>
        <source>Tidemark</source>
        <translation>Tidemark</translation>
    </message>
    <message>
        <source>Tidemark Control Center</source>
        <translation>Tidemark 控制中心</translation>
    </message>
    <message>
        <source>Google Drive Connected</source>
        <translation>Google Drive 已连接</translation>
    </message>
    <message>
        <source>Google Account Not Connected</source>
        <translation>Google 账号未连接</translation>
    </message>
    <message>
        <source>%1 Storage Ready</source>
        <translation>%1 个存储就绪</translation>
    </message>
    <message>
        <source>Waiting for Device</source>
        <translation>等待连接</translation>
    </message>
    <message>
        <source>No DJI Device Detected</source>
        <translation>未检测到 DJI 设备</translation>
    </message>
    <message>
        <source>Please connect Pocket 3/4, 360 camera, or insert SD card</source>
        <translation>请连接 Pocket 3/4、360 全景相机或插入 TF/SD 存储卡</translation>
    </message>
    <message>
        <source>SD Card</source>
        <extracomment>Kind of storage: a memory card</extracomment>
        <translation>外置存储卡</translation>
    </message>
    <message>
        <source>Internal Storage</source>
        <extracomment>Kind of storage: the camera&apos;s own memory</extracomment>
        <translation>机身存储</translation>
    </message>
    <message>
        <source>Waiting to scan</source>
        <translation>等待扫描</translation>
    </message>
    <message>
        <source>Media Checklist</source>
        <translation>素材清单</translation>
    </message>
    <message>
        <source>Selected %1 / %2 (%3)</source>
        <extracomment>%1 selected of %2 items, %3 their total size</extracomment>
        <translation>已选 %1 / %2 项 (%3)</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Deselect</source>
        <extracomment>Button: clears the selection</extracomment>
        <translation>全不选</translation>
    </message>
    <message>
        <source>New Only</source>
        <extracomment>Button: selects only the new items worth syncing</extracomment>
        <translation>仅待同步</translation>
    </message>
    <message>
        <source>Synced</source>
        <extracomment>Button: selects the items already synced</extracomment>
        <translation>选已同步</translation>
    </message>
    <message>
        <source>Scanning DCIM folder...</source>
        <translation>正在扫描分析 DCIM 目录...</translation>
    </message>
    <message>
        <source>No pending media files found</source>
        <translation>未发现待同步媒体文件</translation>
    </message>
    <message>
        <source>⏸️Pause</source>
        <translation>⏸️暂停</translation>
    </message>
    <message>
        <source>▶️Resume</source>
        <translation>▶️恢复</translation>
    </message>
    <message>
        <source>⚡Jump</source>
        <extracomment>Moves the item to the front of the upload queue</extracomment>
        <translation>⚡插队</translation>
    </message>
    <message>
        <source>🗑️Delete</source>
        <translation>🗑️删除</translation>
    </message>
    <message>
        <source>🚀 Uploading</source>
        <translation>🚀 传输</translation>
    </message>
    <message>
        <source>⏸️ Paused</source>
        <translation>⏸️ 已暂停</translation>
    </message>
    <message>
        <source>⏳ Queue #%1</source>
        <extracomment>Badge: the item&apos;s place in the upload queue</extracomment>
        <translation>⏳ 排队 #%1</translation>
    </message>
    <message>
        <source>✅ Synced</source>
        <translation>✅ 已同步</translation>
    </message>
    <message>
        <source>Corrupt 0B</source>
        <extracomment>Badge of an empty (0-byte) file</extracomment>
        <translation>损坏 0B</translation>
    </message>
    <message>
        <source>Likely Junk</source>
        <extracomment>Badge of a video so short it is likely taken by mistake</extracomment>
        <translation>疑似废片</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>待同步</translation>
    </message>
    <message>
        <source>📹 Video Progress</source>
        <translation>📹 视频进度</translation>
    </message>
    <message>
        <source>📊 Total Traffic</source>
        <translation>📊 总进度流量</translation>
    </message>
    <message>
        <source>⚡ Real-time Speed</source>
        <translation>⚡ 实时网速</translation>
    </message>
    <message>
        <source>⏱️ Remaining Time</source>
        <translation>⏱️ 预估剩余</translation>
    </message>
    <message>
        <source>Sleep assertion active (display may sleep)</source>
        <translation>防休眠保护运行中 (屏幕可熄灭)</translation>
    </message>
    <message>
        <source>Cloud Target Folder</source>
        <translation>云端归档目标</translation>
    </message>
    <message>
        <source>Junk Video Filter</source>
        <translation>废片过滤阈值</translation>
    </message>
    <message>
        <source>&lt; %1 MB auto-filter</source>
        <translation>&lt; %1 MB 自动排查</translation>
    </message>
    <message>
        <source>Cancel All</source>
        <translation>取消全部</translation>
    </message>
    <message>
        <source>Resume Upload</source>
        <translation>继续上传</translation>
    </message>
    <message>
        <source>Pause</source>
        <extracomment>Button: pauses the whole upload</extracomment>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Please connect Google account to start sync</source>
        <translation>请先连接 Google 账号以开启同步</translation>
    </message>
    <message>
        <source>Please connect a DJI device</source>
        <translation>请插入 DJI 设备</translation>
    </message>
    <message>
        <source>Please select files to sync from the list</source>
        <translation>请在上方列表中勾选要同步的文件</translation>
    </message>
    <message>
        <source>Preferences &amp; Google Account...</source>
        <translation>偏好设置与 Google 账号...</translation>
    </message>
    <message>
        <source>Quit</source>
        <extracomment>Menu item: quits the application</extracomment>
        <translation>退出</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Button</extracomment>
        <translation>取消</translation>
    </message>
    <message>
        <source>🎉 Sync Complete! Uploaded %1, skipped %2, transferred %3.</source>
        <translation>🎉 同步完成！已上传 %1 个，跳过 %2 个，传输流量 %3。</translation>
    </message>
    <message>
        <source>, </source>
        <comment>list separator</comment>
        <extracomment>Between the failed files of a list</extracomment>
        <translation>；</translation>
    </message>
    <message>
        <source>%1 uploaded, %2 failed: %3</source>
        <translation>已上传 %1 个，%2 个失败：%3</translation>
    </message>
    <message>
        <source>Quit while uploading?</source>
        <translation>正在上传，确定退出吗？</translation>
    </message>
    <message>
        <source>The upload stops at once. The next sync resumes it where it stopped.</source>
        <translation>上传将立即停止，下次同步会从停止处继续。</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>停止并退出</translation>
    </message>
    <message>
        <source>Keep Uploading</source>
        <translation>继续上传</translation>
    </message>
    <message>
        <source>Paused: the computer may sleep</source>
        <translation>已暂停：电脑可正常休眠</translation>
    </message>
    <message>
        <source>Rescan Devices</source>
        <translation>重新扫描设备</translation>
    </message>
    <message>
        <source>Upload Progress</source>
        <translation>上传进度</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) imported to Google Drive</source>
        <translation>
            <numerusform>%n 个素材已导入 Google Drive！</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s)</source>
        <translation>
            <numerusform>%n 个素材</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>🚀 Start Syncing %n Item(s) (%1)</source>
        <translation>
            <numerusform>🚀 开始同步选中的 %n 个素材 (共 %1)</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 uploaded, %2 skipped, 1 paused (%3) — resume it from its row</source>
        <translation>已上传 %1 个，跳过 %2 个，1 个已暂停（%3）— 可在其所在行继续上传</translation>
    </message>
    <message>
        <source>%1 uploaded, %2 skipped, %3 paused (%4) — resume them from their rows</source>
        <translation>已上传 %1 个，跳过 %2 个，%3 个已暂停（%4）— 可在其所在行继续上传</translation>
    </message>
    <message>
        <source>Sync Finished with Paused Files</source>
        <translation>同步结束，有文件已暂停</translation>
    </message>
    <message>
        <source>Remove from queue</source>
        <translation>移出队列</translation>
    </message>
    <message>
        <source>Every listed file is in Google Drive</source>
        <translation>列表中的文件均已在 Google Drive 中</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>文件进度</translation>
    </message>
    <message>
        <source>The computer stays awake while this runs</source>
        <translation>上传期间电脑保持唤醒</translation>
    </message>
    <message>
        <source>Upload stopped. Sync continues where it stopped.</source>
        <translation>上传已停止。再次同步会从停止处继续。</translation>
    </message>
    <message>
        <source>Media files</source>
        <translation>素材文件</translation>
    </message>
    <message>
        <source>Tidemark panel</source>
        <translation>Tidemark 面板</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>All credentials are encrypted and stored in the system keyring (Secret Service)</source>
        <translation>所有凭证均通过系统密钥环 (Secret Service) 加密安全托管</translation>
    </message>
    <message>
        <source>Save Credentials to Keyring</source>
        <translation>保存凭证至密钥环</translation>
    </message>
    <message>
        <source>✅ Credentials saved securely to the keyring!</source>
        <translation>✅ 凭证已安全保存至系统密钥环 (Secret Service)！</translation>
    </message>
    <message>
        <source>Secrets are kept in the system keyring (Secret Service).</source>
        <translation>凭证保存在系统密钥环 (Secret Service) 中。</translation>
    </message>
    <message>
        <source>e.g.: DJI_Media or paste %1</source>
        <extracomment>%1 is the start of a folder&apos;s link</extracomment>
        <translation>例如: DJI_Media 或粘贴 %1</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>偏好设置</translation>
    </message>
    <message>
        <source>Display Language / 界面语言</source>
        <translation>界面语言 / Language</translation>
    </message>
    <message>
        <source>1. Google Cloud Credentials</source>
        <translation>1. Google Cloud 凭证配置</translation>
    </message>
    <message>
        <source>Paste</source>
        <extracomment>Button: pastes from the clipboard</extracomment>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>2. Authorization Status</source>
        <translation>2. 账号授权状态</translation>
    </message>
    <message>
        <source>Connected to Google Drive</source>
        <translation>已成功连接 Google Drive</translation>
    </message>
    <message>
        <source>Google Account Not Authorized</source>
        <translation>尚未授权 Google 账号</translation>
    </message>
    <message>
        <source>Account: %1</source>
        <translation>当前账号: %1</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Sign in with Google</source>
        <translation>立即登录 Google 账号</translation>
    </message>
    <message>
        <source>Opening browser...</source>
        <translation>正在打开浏览器...</translation>
    </message>
    <message>
        <source>Client ID</source>
        <translation>客户端 ID</translation>
    </message>
    <message>
        <source>Client Secret</source>
        <translation>客户端密钥</translation>
    </message>
    <message>
        <source>Paste Client ID</source>
        <translation>粘贴客户端 ID</translation>
    </message>
    <message>
        <source>Paste Client Secret</source>
        <translation>粘贴客户端密钥</translation>
    </message>
    <message>
        <source>Paste Target Directory</source>
        <translation>粘贴目标目录</translation>
    </message>
    <message>
        <source>Show Client Secret</source>
        <translation>显示客户端密钥</translation>
    </message>
    <message>
        <source>Hide Client Secret</source>
        <translation>隐藏客户端密钥</translation>
    </message>
    <message>
        <source>Target Directory</source>
        <translation>目标目录</translation>
    </message>
    <message>
        <source>Decrease Junk Video Threshold</source>
        <translation>减小废片过滤阈值</translation>
    </message>
    <message>
        <source>Increase Junk Video Threshold</source>
        <translation>增大废片过滤阈值</translation>
    </message>
    <message>
        <source>3. Google Drive Target Folder &amp; Rules</source>
        <translation>3. Google Drive 目标目录与过滤规则</translation>
    </message>
    <message>
        <source>Target Directory (Folder name or Google Drive link/ID):</source>
        <translation>目标目录 (支持文件夹名称或直接粘贴 Google Drive 网址/ID):</translation>
    </message>
    <message>
        <source>Create date subfolders (e.g.: Target/2026-09-09/)</source>
        <translation>按拍摄日期创建归档子目录 (例如: 目标目录/2026-09-09/)</translation>
    </message>
    <message>
        <source>Junk Video Threshold:</source>
        <translation>疑似废片过滤阈值:</translation>
    </message>
    <message>
        <source>(Videos smaller than this are marked as junk and unselected)</source>
        <translation>(小于此大小的视频标记为废片并不默认勾选)</translation>
    </message>
    <message>
        <source>Save Target Folder &amp; Filter Rules</source>
        <translation>保存目标目录与过滤配置</translation>
    </message>
    <message>
        <source>✅ Target folder and filter rules saved successfully!</source>
        <translation>✅ 目标目录与过滤规则已成功保存！</translation>
    </message>
    <message>
        <source>Need credentials? Create free desktop OAuth credentials on Google Cloud Console.</source>
        <translation>未创建凭证？可前往 Google Cloud Console 免费创建桌面 OAuth 凭据。</translation>
    </message>
    <message>
        <source>View Guide</source>
        <translation>查看指引</translation>
    </message>
    <message>
        <source>Start Tidemark at login</source>
        <translation>登录时启动 Tidemark</translation>
    </message>
    <message>
        <source>Secrets are kept unencrypted in %1 (readable only by you).</source>
        <translation>凭证以未加密形式保存在 %1（仅本人可读）。</translation>
    </message>
    <message>
        <source>Upload speed limit:</source>
        <translation>上传限速:</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>不限速</translation>
    </message>
    <message>
        <source>(MB/s, 0 = unlimited; a running upload follows within seconds)</source>
        <translation>(MB/s,0 为不限速;正在进行的上传几秒内生效)</translation>
    </message>
    <message>
        <source>Lower the upload speed limit</source>
        <translation>降低上传限速</translation>
    </message>
    <message>
        <source>Raise the upload speed limit</source>
        <translation>提高上传限速</translation>
    </message>
    <message>
        <source>Interface language</source>
        <translation>界面语言</translation>
    </message>
    <message>
        <source>Sync automatically when a card is inserted</source>
        <translation>插入存储卡时自动同步</translation>
    </message>
    <message>
        <source>The card&apos;s new media upload without a click; a notice gives the card&apos;s verdict when they are in Drive.</source>
        <translation>无需点击即上传存储卡中的新素材；上传完成后，通知会告知该卡的校验结果。</translation>
    </message>
</context>
<context>
    <name>ResumableSessionStore</name>
    <message>
        <source>unknown answer</source>
        <translation>未知响应</translation>
    </message>
</context>
<context>
    <name>SharedFileLock</name>
    <message>
        <source>%1 is in use by another process</source>
        <extracomment>%1 is a file name, %2 the process holding it</extracomment>
        <translation>%1 正被另一个进程占用</translation>
    </message>
    <message>
        <source>%1 is in use by another process (%2)</source>
        <translation>%1 正被另一个进程占用（%2）</translation>
    </message>
    <message>
        <source>The disk is full: cannot write %1</source>
        <translation>磁盘已满，无法写入 %1</translation>
    </message>
    <message>
        <source>The application folder is read-only or not writable: cannot write %1</source>
        <translation>应用文件夹只读或没有写入权限，无法写入 %1</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
</context>
<context>
    <name>SignIn</name>
    <message>
        <source>Waiting for the sign-in in your browser…</source>
        <translation>正在等待浏览器中完成登录…</translation>
    </message>
    <message>
        <source>Could not open a browser. Open this address in a browser to sign in:</source>
        <translation>无法打开浏览器。请在浏览器中打开以下地址完成登录：</translation>
    </message>
    <message>
        <source>No browser window? Open this address in one:</source>
        <translation>浏览器没有打开？请手动打开以下地址：</translation>
    </message>
    <message>
        <source>Copy Link</source>
        <translation>复制链接</translation>
    </message>
    <message>
        <source>Sign-in Address</source>
        <translation>登录地址</translation>
    </message>
    <message>
        <source>Copied</source>
        <extracomment>Shown after the sign-in link was copied</extracomment>
        <translation>已复制</translation>
    </message>
    <message>
        <source>Cancel Sign-in</source>
        <translation>取消登录</translation>
    </message>
    <message>
        <source>The sign-in timed out: the browser never returned. Try again.</source>
        <translation>登录超时：浏览器没有返回授权结果，请重试。</translation>
    </message>
</context>
<context>
    <name>SourceFileError</name>
    <message>
        <source>The source file changed during the upload: %1</source>
        <translation>本地源文件在上传过程中发生了变化：%1</translation>
    </message>
</context>
<context>
    <name>Tray</name>
    <message>
        <source>Open Tidemark</source>
        <translation>打开 Tidemark</translation>
    </message>
    <message>
        <source>Pause Upload</source>
        <translation>暂停上传</translation>
    </message>
    <message>
        <source>Resume Upload</source>
        <translation>继续上传</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>偏好设置…</translation>
    </message>
    <message>
        <source>Quit Tidemark</source>
        <translation>退出 Tidemark</translation>
    </message>
    <message>
        <source>No card connected</source>
        <translation>未连接存储卡</translation>
    </message>
    <message>
        <source>Uploading %1% (file %2 of %3)</source>
        <translation>正在上传 %1%（第 %2/%3 个文件）</translation>
    </message>
    <message>
        <source>Upload paused</source>
        <translation>上传已暂停</translation>
    </message>
    <message>
        <source>Waiting for Google Drive</source>
        <translation>正在等待 Google Drive</translation>
    </message>
    <message>
        <source>Sync stopped: %1</source>
        <extracomment>%1 is why the last run stopped</extracomment>
        <translation>同步已停止：%1</translation>
    </message>
    <message>
        <source>1 card connected</source>
        <translation>已连接 1 张存储卡</translation>
    </message>
    <message>
        <source>%1 cards connected</source>
        <translation>已连接 %1 张存储卡</translation>
    </message>
</context>
<context>
    <name>UploadError</name>
    <message>
        <source>Could not start the Google Drive upload session: %1</source>
        <translation>初始化 Google Drive 上传会话失败: %1</translation>
    </message>
    <message>
        <source>The source file does not exist or cannot be read.</source>
        <translation>本地源文件不存在或无法读取。</translation>
    </message>
    <message>
        <source>The upload was cancelled by the user.</source>
        <translation>上传已被用户主动取消。</translation>
    </message>
    <message>
        <source>Upload check failed: the file in Drive differs from the local file.</source>
        <translation>上传校验失败：云端文件与本地文件内容不一致。</translation>
    </message>
    <message>
        <source>Google Drive is full: the upload stopped.</source>
        <translation>Google Drive 存储空间已满，上传已停止。</translation>
    </message>
    <message>
        <source>Google Drive&apos;s daily upload limit is reached: the next sync goes on.</source>
        <translation>已达到 Google Drive 每日上传上限，下次同步时继续。</translation>
    </message>
    <message>
        <source>Not enough space in Google Drive: %1 free, the selection needs %2.</source>
        <extracomment>%1 is Drive&apos;s free space, %2 what the selected items need</extracomment>
        <translation>Google Drive 剩余空间不足：剩余 %1，所选素材需要 %2。</translation>
    </message>
    <message>
        <source>Could not upload the file to Google Drive: %1</source>
        <translation>上传文件到 Google Drive 失败: %1</translation>
    </message>
</context>
<context>
    <name>Verify</name>
    <message>
        <source>Name match</source>
        <translation>同名文件</translation>
    </message>
    <message>
        <source>Not in Drive</source>
        <translation>不在 Drive 中</translation>
    </message>
    <message>
        <source>Drive copy differs</source>
        <translation>副本不一致</translation>
    </message>
    <message>
        <source>Verify</source>
        <extracomment>Button: checks every file of the card against Drive&apos;s copy</extracomment>
        <translation>校验</translation>
    </message>
    <message>
        <source>Verifying… %1%</source>
        <translation>正在校验… %1%</translation>
    </message>
    <message>
        <source>All %1 media verified in Drive — safe to format</source>
        <translation>全部 %1 个素材已在 Drive 中校验 — 可安全格式化</translation>
    </message>
    <message>
        <source>%1 media not in Drive</source>
        <translation>%1 个素材不在 Drive 中</translation>
    </message>
    <message>
        <source>The card was removed during verification — not verified</source>
        <translation>校验期间存储卡被移除 — 未完成校验</translation>
    </message>
    <message>
        <source>Verification failed: %1</source>
        <translation>校验失败: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) (%1) on the card are not synced by Tidemark — not safe to format</source>
        <translation>
            <numerusform>卡上有 %n 个文件（%1）不在 Tidemark 同步范围内 — 不可格式化</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 verified; 1 junk or empty file is not in Drive (%2) — formatting deletes it</source>
        <translation>%1 个已校验；1 个疑似废片或空文件不在 Drive 中（%2）— 格式化会删除它</translation>
    </message>
    <message>
        <source>%1 verified; %2 junk or empty files are not in Drive (%3) — formatting deletes them</source>
        <translation>%1 个已校验；%2 个疑似废片或空文件不在 Drive 中（%3）— 格式化会删除它们</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>a notification&apos;s title: %1 is the card&apos;s name, %2 its verdict</extracomment>
        <translation>%1：%2</translation>
    </message>
</context>
</TS>
