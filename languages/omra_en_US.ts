<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>BrightnessSliderStyle</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>亮度设置超出范围（0~16）</source>
        <translation>Brightness setting out of range (0–16)</translation>
    </message>
</context>
<context>
    <name>CmdDialog</name>
    <message>
        <source>与声纳的连接已断开</source>
        <translation>Connection to the sonar lost</translation>
    </message>
    <message>
        <source>声纳无应答，已断开连接</source>
        <translation>The sonar does not answer: disconnected</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>升级已停止，请重新升级</source>
        <translation>Upgrade stopped, please start it again</translation>
    </message>
    <message>
        <source>--命令发送成功</source>
        <translation> -- command sent</translation>
    </message>
    <message>
        <source>--命令发送失败</source>
        <translation> -- command failed</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>连接失败，请检查声纳是否已被连接</source>
        <translation>Connection failed; check whether the sonar is already connected</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>工作周期：</source>
        <translation>Cycle: </translation>
    </message>
    <message>
        <source> 设置超出范围，请重新设置</source>
        <translation> is out of range, please set it again</translation>
    </message>
    <message>
        <source>最大距离：</source>
        <translation>Max distance: </translation>
    </message>
    <message>
        <source>发射功率：</source>
        <translation>Transmit power: </translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>信号模式：</source>
        <translation>Signal mode: </translation>
    </message>
    <message>
        <source>声速：</source>
        <translation>Sound speed: </translation>
    </message>
    <message>
        <source>TVG 高级</source>
        <translation>TVG advanced</translation>
    </message>
    <message>
        <source>亮度：</source>
        <translation>Brightness: </translation>
    </message>
    <message>
        <source>动态改善：</source>
        <translation>Dynamic improvement: </translation>
    </message>
    <message>
        <source>声纳数据接收IP：</source>
        <translation>Sonar data receive IP: </translation>
    </message>
    <message>
        <source> 端口：</source>
        <translation> port: </translation>
    </message>
    <message>
        <source>--IP 地址无效，命令未发送</source>
        <translation> -- invalid IP address, command not sent</translation>
    </message>
    <message>
        <source>设备默认ip ：</source>
        <translation>Device default IP: </translation>
    </message>
    <message>
        <source>中心频率：</source>
        <translation>Centre frequency: </translation>
    </message>
    <message>
        <source>脉宽：</source>
        <translation>Pulse width: </translation>
    </message>
    <message>
        <source>罗经校准：</source>
        <translation>Compass calibration: </translation>
    </message>
    <message>
        <source>罗经校准完毕，请重新上电</source>
        <translation>Compass calibration done, please power-cycle the sonar</translation>
    </message>
    <message>
        <source>罗经校准失败，请停止启动后重试</source>
        <translation>Compass calibration failed; stop, start and try again</translation>
    </message>
    <message>
        <source>姿态校准：</source>
        <translation>Attitude calibration: </translation>
    </message>
    <message>
        <source>姿态校准完毕，请重新上电</source>
        <translation>Attitude calibration done, please power-cycle the sonar</translation>
    </message>
    <message>
        <source>姿态校准失败，请停止启动后重试</source>
        <translation>Attitude calibration failed; stop, start and try again</translation>
    </message>
    <message>
        <source>压力归零：</source>
        <translation>Pressure zeroing: </translation>
    </message>
    <message>
        <source>压力归零成功</source>
        <translation>Pressure zeroed</translation>
    </message>
    <message>
        <source>压力归零失败，请停止启动后重试</source>
        <translation>Pressure zeroing failed; stop, start and try again</translation>
    </message>
    <message>
        <source>版本信息：</source>
        <translation>Version information: </translation>
    </message>
    <message>
        <source>未连接声纳，获取失败</source>
        <translation>No sonar connected, nothing read</translation>
    </message>
    <message>
        <source>获取失败，请停止启动后重试</source>
        <translation>Reading failed; stop, start and try again</translation>
    </message>
    <message>
        <source>声纳升级：</source>
        <translation>Sonar upgrade: </translation>
    </message>
    <message>
        <source>打开文件失败：</source>
        <translation>Cannot open file: </translation>
    </message>
    <message>
        <source>文件太小错误，请检查升级包是否正确</source>
        <translation>File too small; check the upgrade package</translation>
    </message>
    <message>
        <source>升级过程中未收到回复的ok ，升级失败</source>
        <translation>No OK received during the upgrade; upgrade failed</translation>
    </message>
    <message>
        <source>程序下载成功，请重新上电!</source>
        <translation>Firmware downloaded, please power-cycle the sonar!</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>读fpga：地址：</source>
        <translation>Read FPGA: address: </translation>
    </message>
    <message>
        <source> 长度：</source>
        <translation> length: </translation>
    </message>
    <message>
        <source>指令发送成功，但未接到回复</source>
        <translation>Command sent, but no reply received</translation>
    </message>
    <message>
        <source>指令发送成功，但回复的是ok 不是fpga 地址</source>
        <translation>Command sent, but the reply was OK instead of the FPGA value</translation>
    </message>
    <message>
        <source> 声呐fpga 地址：</source>
        <translation> sonar FPGA address: </translation>
    </message>
    <message>
        <source>写fpga：地址：</source>
        <translation>Write FPGA: address: </translation>
    </message>
    <message>
        <source>值：</source>
        <translation>value: </translation>
    </message>
    <message>
        <source>发送写fpga 命令失败，请检查声呐是否连接</source>
        <translation>Sending the FPGA write failed; check that the sonar is connected</translation>
    </message>
    <message>
        <source>未接到ok 回复</source>
        <translation>No OK reply received</translation>
    </message>
    <message>
        <source>接到的回复：</source>
        <translation>Reply received: </translation>
    </message>
    <message>
        <source>声纳命令无应答，数据仍在接收</source>
        <translation>The sonar does not answer commands; its data still arrive</translation>
    </message>
    <message>
        <source>声纳命令恢复应答</source>
        <translation>The sonar answers commands again</translation>
    </message>
</context>
<context>
    <name>ConnectToSonar</name>
    <message>
        <source> 连接声呐</source>
        <translation> Connect sonar</translation>
    </message>
    <message>
        <source>连接中</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>搜索中</source>
        <translation>Searching</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP:</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>ip 地址格式错误,例如：192.168.1.100</source>
        <translation>Wrong IP address format, e.g. 192.168.1.100</translation>
    </message>
</context>
<context>
    <name>ContactMeasureOverlay</name>
    <message>
        <source>目标已保存：id %1，%2</source>
        <translation>Contact saved: id %1, %2</translation>
    </message>
    <message>
        <source>长</source>
        <translation>L</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>W</translation>
    </message>
    <message>
        <source>阴影</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>高</source>
        <translation>H</translation>
    </message>
    <message>
        <source>长 × 宽 × 高：</source>
        <translation>L × W × H: </translation>
    </message>
    <message>
        <source>拖动：目标长度</source>
        <translation>Drag: the object&apos;s length</translation>
    </message>
    <message>
        <source>拖动：目标宽度</source>
        <translation>Drag: the object&apos;s width</translation>
    </message>
    <message>
        <source>拖动：阴影（可选），回车保存</source>
        <translation>Drag: its shadow (optional); Enter saves</translation>
    </message>
    <message>
        <source>回车保存，Esc 重来</source>
        <translation>Enter saves, Esc starts again</translation>
    </message>
    <message>
        <source>保存目标</source>
        <translation>Save contact</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ContactMeasureTool</name>
    <message>
        <source>请先拖动测量目标的长度</source>
        <translation>Drag along the object to measure its length first</translation>
    </message>
    <message>
        <source>目标不在图像上，未保存</source>
        <translation>The contact is not on the image: not saved</translation>
    </message>
</context>
<context>
    <name>CppInformationCenter</name>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>已连接：</source>
        <translation>Connected: </translation>
    </message>
    <message>
        <source>连接中</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>点击连接声纳</source>
        <translation>Click to connect the sonar</translation>
    </message>
    <message>
        <source>上次运行未正常结束，找到 %1 个POI：%2。是否读取？</source>
        <translation>The last run did not end cleanly; %1 POIs were kept in %2. Read them?</translation>
    </message>
    <message>
        <source>录制文件旁有 %1 个POI：%2。是否读取？</source>
        <translation>%1 POIs lie beside the recording in %2. Read them?</translation>
    </message>
    <message>
        <source>不读取</source>
        <translation>Leave them</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>DbToXtfConverter</name>
    <message>
        <source>打开文件失败：%1（%2）</source>
        <translation>Cannot open file: %1 (%2)</translation>
    </message>
    <message>
        <source>无法转换：文件的第一个数据包不是8位声纳数据：%1</source>
        <translation>Cannot convert: the first packet of the file is not 8-bit sonar data: %1</translation>
    </message>
    <message>
        <source>读取文件失败：%1（%2）</source>
        <translation>Reading the file failed: %1 (%2)</translation>
    </message>
    <message>
        <source>输出文件与输入文件相同：%1</source>
        <translation>The output file is the input file: %1</translation>
    </message>
    <message>
        <source>无法写入文件：%1（%2）</source>
        <translation>Cannot write file: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>DevInfo</name>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
</context>
<context>
    <name>DownscanView</name>
    <message>
        <source>对比度</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>色板</source>
        <translation>Palette</translation>
    </message>
    <message>
        <source>显示高度</source>
        <translation>Display Height</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full</translation>
    </message>
</context>
<context>
    <name>FileConverter</name>
    <message>
        <source>读取文件失败，文件后缀必须为DB 或XTF</source>
        <translation>Reading the file failed: the suffix must be DB or XTF</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>FileLoader</name>
    <message>
        <source>读取文件失败，文件后缀必须为DB 或XTF</source>
        <translation>Reading the file failed: the suffix must be DB or XTF</translation>
    </message>
    <message>
        <source>打开文件失败：%1（%2）</source>
        <translation>Cannot open file: %1 (%2)</translation>
    </message>
    <message>
        <source>读取XTF文件失败，文件头不足1024字节：%1</source>
        <translation>Reading the XTF file failed, its header is shorter than 1024 bytes: %1</translation>
    </message>
    <message>
        <source>无法识别的XTF文件头：%1</source>
        <translation>Unrecognised XTF file header: %1</translation>
    </message>
    <message>
        <source>读取文件失败：%1（%2）</source>
        <translation>Reading the file failed: %1 (%2)</translation>
    </message>
    <message>
        <source>文件末尾的数据包不完整，已忽略 %1 字节：%2</source>
        <translation>Incomplete packet at the end of the file, %1 bytes ignored: %2</translation>
    </message>
    <message>
        <source>%1 个数据包无法识别，已跳过：%2</source>
        <translation>%1 packets not recognised, skipped: %2</translation>
    </message>
    <message>
        <source>文件中没有可显示的声纳数据：%1</source>
        <translation>No sonar data to show in the file: %1</translation>
    </message>
    <message>
        <source>XTF文件在第 %1 字节处被截断：%2</source>
        <translation>XTF file truncated at byte %1: %2</translation>
    </message>
    <message>
        <source>XTF文件第 %1 字节处的记录损坏（不是以0xFACE开头）：%2</source>
        <translation>Damaged XTF record at byte %1 (does not start with 0xFACE): %2</translation>
    </message>
    <message>
        <source>XTF文件第 %1 字节处的记录损坏：%2</source>
        <translation>Damaged XTF record at byte %1: %2</translation>
    </message>
    <message>
        <source>XTF文件第 %1 字节处的记录长度无效（%2 字节）：%3</source>
        <translation>Invalid XTF record length at byte %1 (%2 bytes): %3</translation>
    </message>
    <message>
        <source>%1 个XTF声纳记录无法解码，已跳过：%2</source>
        <translation>%1 XTF sonar records could not be decoded, skipped: %2</translation>
    </message>
    <message>
        <source>XTF文件中没有侧扫数据，无可显示的内容：%1</source>
        <translation>No sidescan data in the XTF file, nothing to show: %1</translation>
    </message>
</context>
<context>
    <name>FileSave</name>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>保存数据失败：%1（%2）</source>
        <translation>Saving data failed: %1 (%2)</translation>
    </message>
    <message>
        <source>保存数据：</source>
        <translation>Saving data: </translation>
    </message>
    <message>
        <source>保存数据完成</source>
        <translation>Saving data finished</translation>
    </message>
    <message>
        <source>文件未打开</source>
        <translation>File not open</translation>
    </message>
    <message>
        <source>保存数据失败：%1</source>
        <translation>Saving data failed: %1</translation>
    </message>
    <message>
        <source>磁盘已满，保存数据失败：%1（%2）</source>
        <translation>Disk full, saving data failed: %1 (%2)</translation>
    </message>
    <message>
        <source>磁盘写入跟不上，录制正在丢弃数据包（显示不受影响）</source>
        <translation>The disk cannot keep up: the recording is dropping packets (the display is not affected)</translation>
    </message>
    <message>
        <source>已有同名录制，未覆盖，改存为：%1</source>
        <translation>A recording of that name exists and was kept; recording to: %1</translation>
    </message>
</context>
<context>
    <name>FunctionBtn</name>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>已启动</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>未启动</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>加载</source>
        <translation>Load file</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>暂停滚动</source>
        <translation>Pause scrolling</translation>
    </message>
    <message>
        <source>继续滚动</source>
        <translation>Resume scrolling</translation>
    </message>
    <message>
        <source>GPS设置</source>
        <translation>GPS settings</translation>
    </message>
    <message>
        <source>POI设置</source>
        <translation>POI settings</translation>
    </message>
    <message>
        <source>读取POI</source>
        <translation>Read POI</translation>
    </message>
    <message>
        <source>保存POI</source>
        <translation>Save POI</translation>
    </message>
    <message>
        <source>清空POI</source>
        <translation>Clear POI</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>是否清空POI 列表？</source>
        <translation>Clear the POI list?</translation>
    </message>
    <message>
        <source>添加POI</source>
        <translation>Add POI</translation>
    </message>
    <message>
        <source>移除POI</source>
        <translation>Remove POI</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>DB文件 (*.DB)</source>
        <translation>DB files (*.DB)</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Select file</translation>
    </message>
    <message>
        <source>DB文件 (*.DB *.xtf *.XTF)</source>
        <translation>DB files (*.DB *.xtf *.XTF)</translation>
    </message>
    <message>
        <source>POI文件 (*.POI)</source>
        <translation>POI files (*.POI)</translation>
    </message>
    <message>
        <source>POI 列表中已有POI</source>
        <translation>The POI list already holds POIs</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Append</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>保存录制文件</source>
        <translation>Save recording</translation>
    </message>
    <message>
        <source>保存POI文件</source>
        <translation>Save POI file</translation>
    </message>
    <message>
        <source>导出目标报告</source>
        <translation>Export target report</translation>
    </message>
    <message>
        <source>KML文件 (*.kml)</source>
        <translation>KML files (*.kml)</translation>
    </message>
    <message>
        <source>KMZ文件 (*.kmz)</source>
        <translation>KMZ files (*.kmz)</translation>
    </message>
    <message>
        <source>GeoJSON文件 (*.geojson)</source>
        <translation>GeoJSON files (*.geojson)</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>HTML报告 (*.html)</source>
        <translation>HTML reports (*.html)</translation>
    </message>
    <message>
        <source>PDF报告 (*.pdf)</source>
        <translation>PDF reports (*.pdf)</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>POI文件已保存：</source>
        <translation>POI file saved: </translation>
    </message>
    <message>
        <source>文件已存在，是否替换？</source>
        <translation>The file exists already. Replace it?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在录制：断开连接将结束录制。是否断开？</source>
        <translation>Recording: disconnecting ends the recording. Disconnect?</translation>
    </message>
    <message>
        <source>没有GPS定位：录制的数据将没有位置。</source>
        <translation>No GPS fix: the recorded pings will have no position.</translation>
    </message>
    <message>
        <source>仍然录制</source>
        <translation>Record anyway</translation>
    </message>
    <message>
        <source>POI 列表中有 %1 个POI：加载文件后保留还是清空？</source>
        <translation>The POI list holds %1 POIs: keep or clear them when the file is loaded?</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>结束目标测量</source>
        <translation>Stop measuring contacts</translation>
    </message>
    <message>
        <source>测量目标</source>
        <translation>Measure contacts</translation>
    </message>
</context>
<context>
    <name>GpsMap</name>
    <message>
        <source>仅用于数据可视化与参考</source>
        <translation>For data visualisation and reference only</translation>
    </message>
    <message>
        <source>轨迹为处理后的历史数据，非实时</source>
        <translation>The track is processed history, not real time</translation>
    </message>
    <message>
        <source>本软件地图(OpenStreetMap)内容未在中国进行审图备案</source>
        <translation>The OpenStreetMap content of this map has not been reviewed or registered in China</translation>
    </message>
</context>
<context>
    <name>GpsSetting</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>打开串口失败，请检查串口是否被占用</source>
        <translation>The serial port could not be opened; check whether it is in use</translation>
    </message>
    <message>
        <source>绑定接收Ip 和端口失败，请检查端口是否被占用</source>
        <translation>Binding the receive IP and port failed; check whether the port is in use</translation>
    </message>
    <message>
        <source>GPS 设置</source>
        <translation>GPS Settings</translation>
    </message>
    <message>
        <source>地图</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>GPS 已连接，航速自动获取m/s</source>
        <translation>GPS connected, speed read automatically (m/s)</translation>
    </message>
    <message>
        <source>未连接 GPS，可手动设置航速m/s</source>
        <translation>No GPS connected, speed may be set by hand (m/s)</translation>
    </message>
    <message>
        <source>请输入航速1(m/s)</source>
        <translation>Enter the speed, e.g. 1 (m/s)</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>接收IP地址无效：“%1”，请填写如 192.168.1.10 的地址</source>
        <translation>The receive IP address “%1” is invalid; enter an address such as 192.168.1.10</translation>
    </message>
    <message>
        <source>端口无效：“%1”，请填写 0-65535 之间的数字</source>
        <translation>The port “%1” is invalid; enter a number from 0 to 65535</translation>
    </message>
    <message>
        <source>上次打开的GPS无法重新打开，请在GPS设置中检查</source>
        <translation>The GPS open at the last end could not be opened again: check the GPS settings</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>加载文件成功：</source>
        <translation>File loaded successfully:</translation>
    </message>
    <message>
        <source>已重新连接声纳</source>
        <translation>Sonar reconnected</translation>
    </message>
    <message>
        <source>与声纳的连接中断，正在重新连接（录制继续）</source>
        <translation>Link to the sonar lost, reconnecting (the recording goes on)</translation>
    </message>
    <message>
        <source>与声纳的连接中断，正在重新连接</source>
        <translation>Link to the sonar lost, reconnecting</translation>
    </message>
    <message>
        <source>数据中断 %1 秒后恢复</source>
        <translation>Data back after a gap of %1 s</translation>
    </message>
</context>
<context>
    <name>MainWindowFooter</name>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>回放中</source>
        <translation>Playing back</translation>
    </message>
    <message>
        <source>保存中</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>未设置该文件状态</source>
        <translation>File status not set</translation>
    </message>
    <message>
        <source>磁盘空间不足：按当前速率只够再录制 %1 分钟</source>
        <translation>Disk nearly full: %1 min of recording left at the current rate</translation>
    </message>
    <message>
        <source>无数据 %1 s</source>
        <translation>No data for %1 s</translation>
    </message>
    <message>
        <source>剩余 %1</source>
        <translation>%1 free</translation>
    </message>
    <message>
        <source>丢 %1/%2/%3/%4</source>
        <translation>Lost %1/%2/%3/%4</translation>
    </message>
    <message>
        <source>%1 次/秒</source>
        <translation>%1 pings/s</translation>
    </message>
    <message>
        <source>每秒帧数；丢失：套接字（超长数据报）/ 处理环溢出 / 录制环溢出 / 拒收包（帧不完整）</source>
        <translation>Pings per second; lost: socket (oversized datagrams) / processing ring overruns / recording ring overruns / refused packets (incomplete frames)</translation>
    </message>
    <message>
        <source>重新连接中（第 %1 次）</source>
        <translation>Reconnecting (attempt %1)</translation>
    </message>
    <message>
        <source>命令无应答</source>
        <translation>Commands not answered</translation>
    </message>
    <message>
        <source>已启动</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>未启动</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>连接中</source>
        <translation>Connecting</translation>
    </message>
</context>
<context>
    <name>MapView</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>测区</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>清除测区</source>
        <translation>Clear Area</translation>
    </message>
    <message>
        <source>保存拼图</source>
        <translation>Save Mosaic</translation>
    </message>
    <message>
        <source>选择测区文件</source>
        <translation>Choose the survey area</translation>
    </message>
    <message>
        <source>测区 (*.geojson *.json *.shp *.kml *.gpkg)</source>
        <translation>Survey areas (*.geojson *.json *.shp *.kml *.gpkg)</translation>
    </message>
    <message>
        <source>无法读取测区文件：</source>
        <translation>Cannot read the survey area: </translation>
    </message>
    <message>
        <source>拼图已保存：</source>
        <translation>Mosaic saved: </translation>
    </message>
    <message>
        <source>拼图保存失败：</source>
        <translation>Mosaic not saved: </translation>
    </message>
    <message>
        <source>覆盖 1×：%1%  2×：%2%  空白：%3</source>
        <translation>Covered 1×: %1%  2×: %2%  holidays: %3</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Coverage</translation>
    </message>
    <message>
        <source>清除覆盖</source>
        <translation>Clear Coverage</translation>
    </message>
    <message>
        <source>是否清除地图上的覆盖图？</source>
        <translation>Clear the coverage mosaic from the map?</translation>
    </message>
    <message>
        <source>清除图像</source>
        <translation>Remove Image</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>选择GeoTIFF图像</source>
        <translation>Choose a GeoTIFF image</translation>
    </message>
    <message>
        <source>GeoTIFF图像 (*.tif *.tiff *.TIF *.TIFF)</source>
        <translation>GeoTIFF images (*.tif *.tiff *.TIF *.TIFF)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>居中</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>自适应</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>是否清除地图上的航迹？</source>
        <translation>Clear the track from the map?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MySettingBtnStyle</name>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
</context>
<context>
    <name>NavigationView</name>
    <message>
        <source>无位置</source>
        <translation>no position</translation>
    </message>
    <message>
        <source>设备名：</source>
        <translation>Device: </translation>
    </message>
    <message>
        <source>帧号：</source>
        <translation>Frame: </translation>
    </message>
    <message>
        <source>经度：</source>
        <translation>Longitude: </translation>
    </message>
    <message>
        <source>纬度：</source>
        <translation>Latitude: </translation>
    </message>
    <message>
        <source>深度：</source>
        <translation>Depth: </translation>
    </message>
    <message>
        <source>航向：</source>
        <translation>Heading: </translation>
    </message>
    <message>
        <source>速度：</source>
        <translation>Speed: </translation>
    </message>
    <message>
        <source>纵摇：</source>
        <translation>Pitch: </translation>
    </message>
    <message>
        <source>横摇：</source>
        <translation>Roll: </translation>
    </message>
    <message>
        <source>艏摇：</source>
        <translation>Yaw: </translation>
    </message>
    <message>
        <source>定位时间(UTC)：</source>
        <translation>Fix time (UTC): </translation>
    </message>
    <message>
        <source>高度（海底）：</source>
        <translation>Altitude: </translation>
    </message>
</context>
<context>
    <name>POIImageProvider</name>
    <message>
        <source>已确认为同一目标：%1</source>
        <translation>Confirmed as one object: %1</translation>
    </message>
    <message>
        <source>已拆分为各自的目标：%1</source>
        <translation>Split into objects of their own: %1</translation>
    </message>
    <message>
        <source>POI 文件读取不完整：%1；已读取 %2 个点</source>
        <translation>The POI file was not read completely: %1; %2 points read</translation>
    </message>
    <message>
        <source>POI 文件保存失败：%1</source>
        <translation>Saving the POI file failed: %1</translation>
    </message>
    <message>
        <source>POI 图片已保存：</source>
        <translation>POI image saved: </translation>
    </message>
    <message>
        <source>POI 图片保存失败：</source>
        <translation>Saving the POI image failed: </translation>
    </message>
    <message>
        <source>目标报告正在导出，请稍候</source>
        <translation>The target report is still being exported, please wait</translation>
    </message>
    <message>
        <source>目标报告已导出：</source>
        <translation>Target report exported: </translation>
    </message>
    <message>
        <source>目标报告导出失败：</source>
        <translation>Exporting the target report failed: </translation>
    </message>
</context>
<context>
    <name>POIView</name>
    <message>
        <source>目标 %1：%2 次观测（id %3）</source>
        <translation>Object %1: %2 observations (id %3)</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>confirmed</translation>
    </message>
    <message>
        <source>待确认</source>
        <translation>to be decided</translation>
    </message>
    <message>
        <source>合并位置：%1, %2  离散：%3 m</source>
        <translation>Merged position: %1, %2  spread: %3 m</translation>
    </message>
    <message>
        <source>合并位置：无位置</source>
        <translation>Merged position: none</translation>
    </message>
    <message>
        <source>测线：</source>
        <translation>Lines: </translation>
    </message>
    <message>
        <source>确认同一目标</source>
        <translation>One object</translation>
    </message>
    <message>
        <source>拆分</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>观测 %1/%2</source>
        <translation>seen %1/%2</translation>
    </message>
    <message>
        <source>保存POI图片</source>
        <translation>Save POI image</translation>
    </message>
    <message>
        <source>PNG图片 (*.PNG *.png)</source>
        <translation>PNG images (*.PNG *.png)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>文件已存在，是否替换？</source>
        <translation>The file exists already. Replace it?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>无位置</source>
        <translation>no position</translation>
    </message>
    <message>
        <source>POI列表</source>
        <translation>POI List</translation>
    </message>
    <message>
        <source>定位</source>
        <translation>Locate</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>经度：</source>
        <translation>Longitude: </translation>
    </message>
    <message>
        <source>纬度：</source>
        <translation>Latitude: </translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Notes: </translation>
    </message>
    <message>
        <source>id：%1</source>
        <translation>id: %1</translation>
    </message>
    <message>
        <source>时间：</source>
        <translation>Time: </translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>图像：%1 × %2</source>
        <translation>Picture: %1 × %2</translation>
    </message>
    <message>
        <source>长 × 宽 × 高：</source>
        <translation>L × W × H: </translation>
    </message>
    <message>
        <source>阴影：</source>
        <translation>Shadow: </translation>
    </message>
    <message>
        <source>测线：</source>
        <translation>Line: </translation>
    </message>
    <message>
        <source>左舷</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>右舷</source>
        <translation>Starboard</translation>
    </message>
</context>
<context>
    <name>PoiSetting</name>
    <message>
        <source>合并(m)：</source>
        <translation>Merge (m):</translation>
    </message>
    <message>
        <source>POI 设置</source>
        <translation>POI Settings</translation>
    </message>
    <message>
        <source>宽：</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>高：</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>距离(m)：</source>
        <translation>Distance(m):</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ScanDisplayManager</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>从文件读取的poi 不支持定位功能</source>
        <translation>POIs read from a file cannot be located</translation>
    </message>
</context>
<context>
    <name>SearchDev</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>无网络</source>
        <translation>No network</translation>
    </message>
    <message>
        <source>连接超时：</source>
        <translation>Connection timed out: </translation>
    </message>
    <message>
        <source>连接失败：</source>
        <translation>Connection failed: </translation>
    </message>
</context>
<context>
    <name>Setting</name>
    <message>
        <source> 高级设置</source>
        <translation> Advanced settings</translation>
    </message>
    <message>
        <source>日间模式</source>
        <translation>Day mode</translation>
    </message>
    <message>
        <source>夜间模式</source>
        <translation>Night mode</translation>
    </message>
</context>
<context>
    <name>SidescanView</name>
    <message>
        <source>亮度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>色板</source>
        <translation>Palette</translation>
    </message>
    <message>
        <source>斜距校正</source>
        <translation>Slant Corr.</translation>
    </message>
    <message>
        <source>扫测宽度</source>
        <translation>Swath Width</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full</translation>
    </message>
</context>
<context>
    <name>WarnMsgDialog</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>WorkingParameters</name>
    <message>
        <source>XTF只含左右舷侧扫通道</source>
        <translation>XTF: port and starboard only</translation>
    </message>
    <message>
        <source>信号模式:</source>
        <translation>Signal:</translation>
    </message>
    <message>
        <source>动态改善：</source>
        <translation>Dynamic enhancement:</translation>
    </message>
    <message>
        <source>扫测宽度(m):</source>
        <translation>Swath width(m):</translation>
    </message>
    <message>
        <source>中心频率(kHz):</source>
        <translation>Centre freq.(kHz):</translation>
    </message>
    <message>
        <source>声速(m/s):</source>
        <translation>Sound speed(m/s):</translation>
    </message>
    <message>
        <source>脉宽(us):</source>
        <translation>Pulse width(us):</translation>
    </message>
    <message>
        <source>工作周期(s/帧):</source>
        <translation>Cycle(s/frame):</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>发射功率:</source>
        <translation>Tx power:</translation>
    </message>
    <message>
        <source>接收IP:</source>
        <translation>Receive IP:</translation>
    </message>
    <message>
        <source> 端口:</source>
        <translation> Port:</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>ip 地址格式错误,例如：192.168.1.100</source>
        <translation>Wrong IP address format, e.g. 192.168.1.100</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Addr</translation>
    </message>
    <message>
        <source>读fpga</source>
        <translation>Read FPGA</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>写fpga</source>
        <translation>Write FPGA</translation>
    </message>
    <message>
        <source>罗经校准</source>
        <translation>Compass cal.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>是否需要罗经校准？</source>
        <translation>Calibrate the compass?</translation>
    </message>
    <message>
        <source>姿态校准</source>
        <translation>Attitude cal.</translation>
    </message>
    <message>
        <source>是否需要姿态校准？</source>
        <translation>Calibrate the attitude sensor?</translation>
    </message>
    <message>
        <source>压力归零</source>
        <translation>Zero pressure</translation>
    </message>
    <message>
        <source>声纳信息</source>
        <translation>Sonar info</translation>
    </message>
    <message>
        <source>声纳升级</source>
        <translation>Sonar upgrade</translation>
    </message>
    <message>
        <source>DB转XTF</source>
        <translation>DB to XTF</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Select file</translation>
    </message>
    <message>
        <source>正在转换文件，是否停止并开始新的文件转换</source>
        <translation>A file is being converted; stop it and start the new conversion?</translation>
    </message>
    <message>
        <source>选择声纳升级文件</source>
        <translation>Choose the sonar upgrade file</translation>
    </message>
    <message>
        <source>升级文件 (*.oq7105up)</source>
        <translation>Upgrade files (*.oq7105up)</translation>
    </message>
    <message>
        <source>选择要转换为XTF的DB文件</source>
        <translation>Choose the DB file to convert to XTF</translation>
    </message>
    <message>
        <source>DB文件 (*.DB)</source>
        <translation>DB files (*.DB)</translation>
    </message>
    <message>
        <source>导出GeoTIFF</source>
        <translation>Export GeoTIFF</translation>
    </message>
    <message>
        <source>把正在回放的文件导出为带地理坐标的图像：%1</source>
        <translation>Export the file being played back as a georeferenced image: %1</translation>
    </message>
    <message>
        <source>选择DB或XTF文件，导出为带地理坐标的图像</source>
        <translation>Choose a DB or XTF file to export as a georeferenced image</translation>
    </message>
    <message>
        <source>斜距校正（去除水柱）</source>
        <translation>Slant-range correction (no water column)</translation>
    </message>
    <message>
        <source>声纳相对GPS天线的位置(m):</source>
        <translation>Sonar from the GPS antenna (m):</translation>
    </message>
    <message>
        <source>向前</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>向右舷</source>
        <translation>Starboard</translation>
    </message>
    <message>
        <source>向下</source>
        <translation>Below</translation>
    </message>
    <message>
        <source>拖曳(缆长0为固定安装):</source>
        <translation>Towed (cable out 0: fixed mount):</translation>
    </message>
    <message>
        <source>缆长</source>
        <translation>Cable out</translation>
    </message>
    <message>
        <source>拖鱼深度</source>
        <translation>Towfish depth</translation>
    </message>
    <message>
        <source>水深</source>
        <translation>Water depth</translation>
    </message>
    <message>
        <source>正在导出GeoTIFF，是否停止并开始新的导出</source>
        <translation>A GeoTIFF export is running. Stop it and start the new one?</translation>
    </message>
    <message>
        <source>选择要导出为GeoTIFF的文件</source>
        <translation>Choose the file to export as GeoTIFF</translation>
    </message>
    <message>
        <source>DB文件 (*.DB *.xtf *.XTF)</source>
        <translation>DB files (*.DB *.xtf *.XTF)</translation>
    </message>
    <message>
        <source>保存GeoTIFF文件</source>
        <translation>Save GeoTIFF file</translation>
    </message>
    <message>
        <source>GeoTIFF文件 (*.tif)</source>
        <translation>GeoTIFF files (*.tif)</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>文件已存在，是否替换？</source>
        <translation>The file exists already. Replace it?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
</context>
<context>
    <name>QmlModuleCheck</name>
    <message>
        <source>缺少 QML 模块 %1（Debian 软件包 %2）</source>
        <translation>QML module %1 is missing (Debian package %2)</translation>
    </message>
    <message>
        <source>请安装后再启动：sudo apt-get install %1</source>
        <translation>Install it, then start again: sudo apt-get install %1</translation>
    </message>
</context>
<context>
    <name>GpsStatusText</name>
    <message>
        <source>GPS 关</source>
        <translation>GPS off</translation>
    </message>
    <message>
        <source>GPS 无定位</source>
        <translation>GPS no fix</translation>
    </message>
    <message>
        <source>GPS 定位 %1 s</source>
        <translation>GPS fix %1 s</translation>
    </message>
</context>
<context>
    <name>PausedBadge</name>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
</context>
<context>
    <name>FrameReader</name>
    <message>
        <source>the XTF file&apos;s positions are metres on a projected grid (NavUnits 0), not degrees; give their UTM zone (sidescan-cli --utm-zone, e.g. 33N) to place them</source>
        <translation>the XTF file&apos;s positions are metres on a projected grid (NavUnits 0), not degrees; give their UTM zone (sidescan-cli --utm-zone, e.g. 33N) to place them</translation>
    </message>
    <message>
        <source>%1: not a DB or XTF file</source>
        <translation>%1: not a DB or XTF file</translation>
    </message>
    <message>
        <source>%1: cannot be read (%2)</source>
        <translation>%1: cannot be read (%2)</translation>
    </message>
    <message>
        <source>%1: not an XTF file this program reads (file header refused)</source>
        <translation>%1: not an XTF file this program reads (file header refused)</translation>
    </message>
    <message>
        <source>%1: read error (%2)</source>
        <translation>%1: read error (%2)</translation>
    </message>
    <message>
        <source>%1: %2 bytes left over at the end</source>
        <translation>%1: %2 bytes left over at the end</translation>
    </message>
    <message>
        <source>%1: read error at byte %2</source>
        <translation>%1: read error at byte %2</translation>
    </message>
    <message>
        <source>%1: damaged record at byte %2</source>
        <translation>%1: damaged record at byte %2</translation>
    </message>
    <message>
        <source>%1: record at byte %2 cut short</source>
        <translation>%1: record at byte %2 cut short</translation>
    </message>
    <message>
        <source>%1: record of %2 bytes at byte %3 is too large</source>
        <translation>%1: record of %2 bytes at byte %3 is too large</translation>
    </message>
</context>
<context>
    <name>GeoTiffLine</name>
    <message>
        <source>this build cannot write GeoTIFF files</source>
        <translation>this build cannot write GeoTIFF files</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>cannot write %1</translation>
    </message>
    <message>
        <source>cannot write the georeference of %1</source>
        <translation>cannot write the georeference of %1</translation>
    </message>
    <message>
        <source>cannot write %1 (disk full?)</source>
        <translation>cannot write %1 (disk full?)</translation>
    </message>
    <message>
        <source>palette must be 0 to %1</source>
        <translation>palette must be 0 to %1</translation>
    </message>
    <message>
        <source>the resolution must be a positive number of metres</source>
        <translation>the resolution must be a positive number of metres</translation>
    </message>
    <message>
        <source>the UTM projection is not available (PROJ refused it)</source>
        <translation>the UTM projection is not available (PROJ refused it)</translation>
    </message>
    <message>
        <source>%1: no sonar frames in the file</source>
        <translation>%1: no sonar frames in the file</translation>
    </message>
    <message>
        <source>%1: no ping with a position (%2 without position, %3 unusable)</source>
        <translation>%1: no ping with a position (%2 without position, %3 unusable)</translation>
    </message>
    <message>
        <source>the image would be %1 x %2 pixels at %3 m; choose a coarser resolution</source>
        <translation>the image would be %1 x %2 pixels at %3 m; choose a coarser resolution</translation>
    </message>
</context>
<context>
    <name>GeoTiffExporter</name>
    <message>
        <source>GeoTIFF导出失败：%1</source>
        <translation>GeoTIFF export failed: %1</translation>
    </message>
    <message>
        <source>GeoTIFF已保存：%1
%2 x %3 像素，%4 米/像素，EPSG:%5
使用 %6 个ping，%7 个无位置的ping被跳过</source>
        <translation>GeoTIFF saved: %1
%2 x %3 pixels, %4 m per pixel, EPSG:%5
%6 pings used, %7 pings without position skipped</translation>
    </message>
    <message>
        <source>%1 个GPS定位因速度不可能被剔除</source>
        <translation>%1 GPS fixes rejected (impossible speed)</translation>
    </message>
</context>
<context>
    <name>CppGeoTiffExporter</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>GeoTiffResolutionDialog</name>
    <message>
        <source>GeoTIFF分辨率</source>
        <translation>GeoTIFF resolution</translation>
    </message>
    <message>
        <source>分辨率（米/像素）</source>
        <translation>Resolution (m per pixel)</translation>
    </message>
    <message>
        <source>正在读取记录的位置…</source>
        <translation>Reading the recording's positions…</translation>
    </message>
    <message>
        <source>请输入大于0的分辨率</source>
        <translation>Enter a resolution greater than 0</translation>
    </message>
    <message>
        <source>图像 %1 × %2 像素（%3 百万像素）</source>
        <translation>Image %1 × %2 pixels (%3 megapixels)</translation>
    </message>
    <message>
        <source>超过 %1 百万像素，请选择更粗的分辨率</source>
        <translation>More than %1 megapixels: choose a coarser resolution</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>GeoTiffImage</name>
    <message>
        <source>TIFF图像的扫描行大小无效</source>
        <translation>The TIFF image has an invalid scanline size</translation>
    </message>
    <message>
        <source>无法读取TIFF图像数据（第%1行）</source>
        <translation>Cannot read the TIFF image data (row %1)</translation>
    </message>
    <message>
        <source>TIFF图像的图块大小无效</source>
        <translation>The TIFF image has an invalid tile size</translation>
    </message>
    <message>
        <source>无法读取TIFF图像数据（图块 %1, %2）</source>
        <translation>Cannot read the TIFF image data (tile %1, %2)</translation>
    </message>
    <message>
        <source>不支持的TIFF像素格式（%1）</source>
        <translation>Unsupported TIFF pixel format (%1)</translation>
    </message>
    <message>
        <source>内存不足，无法显示图像</source>
        <translation>Not enough memory to show the image</translation>
    </message>
    <message>
        <source>TIFF图像的条带或图块过大</source>
        <translation>The TIFF image's strips or tiles are too large</translation>
    </message>
    <message>
        <source>此版本不支持GeoTIFF文件</source>
        <translation>This build cannot open GeoTIFF files</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>The file does not exist: %1</translation>
    </message>
    <message>
        <source>不是可读的TIFF文件：%1</source>
        <translation>Not a readable TIFF file: %1</translation>
    </message>
    <message>
        <source>TIFF图像尺寸不支持（%1 × %2）</source>
        <translation>TIFF image size not supported (%1 × %2)</translation>
    </message>
    <message>
        <source>TIFF文件没有地理参考（缺少控制点或像素尺寸），无法放到地图上：%1</source>
        <translation>The TIFF file has no georeferencing (no tie point or pixel size), so it cannot be placed on the map: %1</translation>
    </message>
    <message>
        <source>TIFF文件的地理参考无效：%1</source>
        <translation>The TIFF file&apos;s georeferencing is invalid: %1</translation>
    </message>
    <message>
        <source>TIFF文件没有地理参考（缺少GeoTIFF键）：%1</source>
        <translation>The TIFF file has no georeferencing (no GeoTIFF keys): %1</translation>
    </message>
    <message>
        <source>TIFF文件没有坐标系：%1</source>
        <translation>The TIFF file names no coordinate system: %1</translation>
    </message>
    <message>
        <source>不支持的坐标系 EPSG:%1（支持WGS84 UTM与经纬度）：%2</source>
        <translation>Coordinate system EPSG:%1 is not supported (WGS84 UTM or latitude/longitude only): %2</translation>
    </message>
    <message>
        <source>TIFF文件的地理参考超出地球范围：%1</source>
        <translation>The TIFF file&apos;s georeferencing lies off the earth: %1</translation>
    </message>
    <message>
        <source>无法读取TIFF图像数据：%1</source>
        <translation>Cannot read the TIFF image data: %1</translation>
    </message>
</context>
<context>
    <name>ReplayBar</name>
    <message>
        <source>后退一帧</source>
        <translation>One ping back</translation>
    </message>
    <message>
        <source>暂停回放</source>
        <translation>Pause replay</translation>
    </message>
    <message>
        <source>开始回放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>前进一帧</source>
        <translation>One ping forward</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>回放速度</source>
        <translation>Replay speed</translation>
    </message>
    <message>
        <source>第 %1 / %2 帧</source>
        <translation>ping %1 / %2</translation>
    </message>
    <message>
        <source>正在建立索引…</source>
        <translation>indexing…</translation>
    </message>
</context>
<context>
    <name>MyMessageDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CppFileConverter</name>
    <message>
        <source>已转换为XTF：</source>
        <translation>Converted to XTF: </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>PoiJournal</name>
    <message>
        <source>无法写入POI日志：</source>
        <translation>Cannot write the POI journal: </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>正在录制：退出将结束录制。是否退出？</source>
        <translation>Recording: quitting ends the recording. Quit?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>PoiFile</name>
    <message>
        <source>目标测量记录不完整（位置 %1）</source>
        <translation>contact record cut short (at byte %1)</translation>
    </message>
    <message>
        <source>目标测量记录的大小不一致（位置 %1）</source>
        <translation>contact record sizes disagree (at byte %1)</translation>
    </message>
    <message>
        <source>不是 POI 文件</source>
        <translation>not a POI file</translation>
    </message>
    <message>
        <source>读取失败（位置 %1）</source>
        <translation>read failed (at byte %1)</translation>
    </message>
    <message>
        <source>点记录不完整（位置 %1）</source>
        <translation>point record cut short (at byte %1)</translation>
    </message>
    <message>
        <source>点 %1 的缩略图大小不一致</source>
        <translation>the thumbnail size of point %1 is inconsistent</translation>
    </message>
    <message>
        <source>点 %1 的缩略图不完整</source>
        <translation>the thumbnail of point %1 is cut short</translation>
    </message>
</context>
<context>
    <name>ContactChipFile</name>
    <message>
        <source>%1: no sonar frames in the file</source>
        <translation>%1: no sonar frames in the file</translation>
    </message>
</context>
</TS>
