<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>BrightnessSliderStyle</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>亮度设置超出范围（0~16）</source>
        <translation>亮度设置超出范围（0~16）</translation>
    </message>
</context>
<context>
    <name>CmdDialog</name>
    <message>
        <source>与声纳的连接已断开</source>
        <translation>与声纳的连接已断开</translation>
    </message>
    <message>
        <source>声纳无应答，已断开连接</source>
        <translation>声纳无应答，已断开连接</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>升级已停止，请重新升级</source>
        <translation>升级已停止，请重新升级</translation>
    </message>
    <message>
        <source>--命令发送成功</source>
        <translation>--命令发送成功</translation>
    </message>
    <message>
        <source>--命令发送失败</source>
        <translation>--命令发送失败</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>连接失败，请检查声纳是否已被连接</source>
        <translation>连接失败，请检查声纳是否已被连接</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>启动</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>工作周期：</source>
        <translation>工作周期：</translation>
    </message>
    <message>
        <source> 设置超出范围，请重新设置</source>
        <translation> 设置超出范围，请重新设置</translation>
    </message>
    <message>
        <source>最大距离：</source>
        <translation>最大距离：</translation>
    </message>
    <message>
        <source>发射功率：</source>
        <translation>发射功率：</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>信号模式：</source>
        <translation>信号模式：</translation>
    </message>
    <message>
        <source>声速：</source>
        <translation>声速：</translation>
    </message>
    <message>
        <source>TVG 高级</source>
        <translation>TVG 高级</translation>
    </message>
    <message>
        <source>亮度：</source>
        <translation>亮度：</translation>
    </message>
    <message>
        <source>动态改善：</source>
        <translation>动态改善：</translation>
    </message>
    <message>
        <source>声纳数据接收IP：</source>
        <translation>声纳数据接收IP：</translation>
    </message>
    <message>
        <source> 端口：</source>
        <translation> 端口：</translation>
    </message>
    <message>
        <source>--IP 地址无效，命令未发送</source>
        <translation>--IP 地址无效，命令未发送</translation>
    </message>
    <message>
        <source>设备默认ip ：</source>
        <translation>设备默认ip ：</translation>
    </message>
    <message>
        <source>中心频率：</source>
        <translation>中心频率：</translation>
    </message>
    <message>
        <source>脉宽：</source>
        <translation>脉宽：</translation>
    </message>
    <message>
        <source>罗经校准：</source>
        <translation>罗经校准：</translation>
    </message>
    <message>
        <source>罗经校准完毕，请重新上电</source>
        <translation>罗经校准完毕，请重新上电</translation>
    </message>
    <message>
        <source>罗经校准失败，请停止启动后重试</source>
        <translation>罗经校准失败，请停止启动后重试</translation>
    </message>
    <message>
        <source>姿态校准：</source>
        <translation>姿态校准：</translation>
    </message>
    <message>
        <source>姿态校准完毕，请重新上电</source>
        <translation>姿态校准完毕，请重新上电</translation>
    </message>
    <message>
        <source>姿态校准失败，请停止启动后重试</source>
        <translation>姿态校准失败，请停止启动后重试</translation>
    </message>
    <message>
        <source>压力归零：</source>
        <translation>压力归零：</translation>
    </message>
    <message>
        <source>压力归零成功</source>
        <translation>压力归零成功</translation>
    </message>
    <message>
        <source>压力归零失败，请停止启动后重试</source>
        <translation>压力归零失败，请停止启动后重试</translation>
    </message>
    <message>
        <source>版本信息：</source>
        <translation>版本信息：</translation>
    </message>
    <message>
        <source>未连接声纳，获取失败</source>
        <translation>未连接声纳，获取失败</translation>
    </message>
    <message>
        <source>获取失败，请停止启动后重试</source>
        <translation>获取失败，请停止启动后重试</translation>
    </message>
    <message>
        <source>声纳升级：</source>
        <translation>声纳升级：</translation>
    </message>
    <message>
        <source>打开文件失败：</source>
        <translation>打开文件失败：</translation>
    </message>
    <message>
        <source>文件太小错误，请检查升级包是否正确</source>
        <translation>文件太小错误，请检查升级包是否正确</translation>
    </message>
    <message>
        <source>升级过程中未收到回复的ok ，升级失败</source>
        <translation>升级过程中未收到回复的ok ，升级失败</translation>
    </message>
    <message>
        <source>程序下载成功，请重新上电!</source>
        <translation>程序下载成功，请重新上电!</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>读fpga：地址：</source>
        <translation>读fpga：地址：</translation>
    </message>
    <message>
        <source> 长度：</source>
        <translation> 长度：</translation>
    </message>
    <message>
        <source>指令发送成功，但未接到回复</source>
        <translation>指令发送成功，但未接到回复</translation>
    </message>
    <message>
        <source>指令发送成功，但回复的是ok 不是fpga 地址</source>
        <translation>指令发送成功，但回复的是ok 不是fpga 地址</translation>
    </message>
    <message>
        <source> 声呐fpga 地址：</source>
        <translation> 声呐fpga 地址：</translation>
    </message>
    <message>
        <source>写fpga：地址：</source>
        <translation>写fpga：地址：</translation>
    </message>
    <message>
        <source>值：</source>
        <translation>值：</translation>
    </message>
    <message>
        <source>发送写fpga 命令失败，请检查声呐是否连接</source>
        <translation>发送写fpga 命令失败，请检查声呐是否连接</translation>
    </message>
    <message>
        <source>未接到ok 回复</source>
        <translation>未接到ok 回复</translation>
    </message>
    <message>
        <source>接到的回复：</source>
        <translation>接到的回复：</translation>
    </message>
    <message>
        <source>声纳命令无应答，数据仍在接收</source>
        <translation>声纳命令无应答，数据仍在接收</translation>
    </message>
    <message>
        <source>声纳命令恢复应答</source>
        <translation>声纳命令恢复应答</translation>
    </message>
</context>
<context>
    <name>ConnectToSonar</name>
    <message>
        <source> 连接声呐</source>
        <translation> 连接声呐</translation>
    </message>
    <message>
        <source>连接中</source>
        <translation>连接中</translation>
    </message>
    <message>
        <source>搜索中</source>
        <translation>搜索中</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>ip 地址格式错误,例如：192.168.1.100</source>
        <translation>ip 地址格式错误,例如：192.168.1.100</translation>
    </message>
</context>
<context>
    <name>ContactMeasureOverlay</name>
    <message>
        <source>目标已保存：id %1，%2</source>
        <translation>目标已保存：id %1，%2</translation>
    </message>
    <message>
        <source>长</source>
        <translation>长</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>宽</translation>
    </message>
    <message>
        <source>阴影</source>
        <translation>阴影</translation>
    </message>
    <message>
        <source>高</source>
        <translation>高</translation>
    </message>
    <message>
        <source>长 × 宽 × 高：</source>
        <translation>长 × 宽 × 高：</translation>
    </message>
    <message>
        <source>拖动：目标长度</source>
        <translation>拖动：目标长度</translation>
    </message>
    <message>
        <source>拖动：目标宽度</source>
        <translation>拖动：目标宽度</translation>
    </message>
    <message>
        <source>拖动：阴影（可选），回车保存</source>
        <translation>拖动：阴影（可选），回车保存</translation>
    </message>
    <message>
        <source>回车保存，Esc 重来</source>
        <translation>回车保存，Esc 重来</translation>
    </message>
    <message>
        <source>保存目标</source>
        <translation>保存目标</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ContactMeasureTool</name>
    <message>
        <source>请先拖动测量目标的长度</source>
        <translation>请先拖动测量目标的长度</translation>
    </message>
    <message>
        <source>目标不在图像上，未保存</source>
        <translation>目标不在图像上，未保存</translation>
    </message>
</context>
<context>
    <name>CppInformationCenter</name>
    <message>
        <source>已连接</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>已连接：</source>
        <translation>已连接：</translation>
    </message>
    <message>
        <source>连接中</source>
        <translation>连接中</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>点击连接声纳</source>
        <translation>点击连接声纳</translation>
    </message>
    <message>
        <source>上次运行未正常结束，找到 %1 个POI：%2。是否读取？</source>
        <translation>上次运行未正常结束，找到 %1 个POI：%2。是否读取？</translation>
    </message>
    <message>
        <source>录制文件旁有 %1 个POI：%2。是否读取？</source>
        <translation>录制文件旁有 %1 个POI：%2。是否读取？</translation>
    </message>
    <message>
        <source>不读取</source>
        <translation>不读取</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>DbToXtfConverter</name>
    <message>
        <source>打开文件失败：%1（%2）</source>
        <translation>打开文件失败：%1（%2）</translation>
    </message>
    <message>
        <source>无法转换：文件的第一个数据包不是8位声纳数据：%1</source>
        <translation>无法转换：文件的第一个数据包不是8位声纳数据：%1</translation>
    </message>
    <message>
        <source>读取文件失败：%1（%2）</source>
        <translation>读取文件失败：%1（%2）</translation>
    </message>
    <message>
        <source>输出文件与输入文件相同：%1</source>
        <translation>输出文件与输入文件相同：%1</translation>
    </message>
    <message>
        <source>无法写入文件：%1（%2）</source>
        <translation>无法写入文件：%1（%2）</translation>
    </message>
</context>
<context>
    <name>DownscanView</name>
    <message>
        <source>对比度</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>色板</source>
        <translation>色板</translation>
    </message>
    <message>
        <source>显示高度</source>
        <translation>显示高度</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>全屏</translation>
    </message>
</context>
<context>
    <name>FileConverter</name>
    <message>
        <source>读取文件失败，文件后缀必须为DB 或XTF</source>
        <translation>读取文件失败，文件后缀必须为DB 或XTF</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>FileLoader</name>
    <message>
        <source>读取文件失败，文件后缀必须为DB 或XTF</source>
        <translation>读取文件失败，文件后缀必须为DB 或XTF</translation>
    </message>
    <message>
        <source>打开文件失败：%1（%2）</source>
        <translation>打开文件失败：%1（%2）</translation>
    </message>
    <message>
        <source>读取XTF文件失败，文件头不足1024字节：%1</source>
        <translation>读取XTF文件失败，文件头不足1024字节：%1</translation>
    </message>
    <message>
        <source>无法识别的XTF文件头：%1</source>
        <translation>无法识别的XTF文件头：%1</translation>
    </message>
    <message>
        <source>读取文件失败：%1（%2）</source>
        <translation>读取文件失败：%1（%2）</translation>
    </message>
    <message>
        <source>文件末尾的数据包不完整，已忽略 %1 字节：%2</source>
        <translation>文件末尾的数据包不完整，已忽略 %1 字节：%2</translation>
    </message>
    <message>
        <source>%1 个数据包无法识别，已跳过：%2</source>
        <translation>%1 个数据包无法识别，已跳过：%2</translation>
    </message>
    <message>
        <source>文件中没有可显示的声纳数据：%1</source>
        <translation>文件中没有可显示的声纳数据：%1</translation>
    </message>
    <message>
        <source>XTF文件在第 %1 字节处被截断：%2</source>
        <translation>XTF文件在第 %1 字节处被截断：%2</translation>
    </message>
    <message>
        <source>XTF文件第 %1 字节处的记录损坏（不是以0xFACE开头）：%2</source>
        <translation>XTF文件第 %1 字节处的记录损坏（不是以0xFACE开头）：%2</translation>
    </message>
    <message>
        <source>XTF文件第 %1 字节处的记录损坏：%2</source>
        <translation>XTF文件第 %1 字节处的记录损坏：%2</translation>
    </message>
    <message>
        <source>XTF文件第 %1 字节处的记录长度无效（%2 字节）：%3</source>
        <translation>XTF文件第 %1 字节处的记录长度无效（%2 字节）：%3</translation>
    </message>
    <message>
        <source>%1 个XTF声纳记录无法解码，已跳过：%2</source>
        <translation>%1 个XTF声纳记录无法解码，已跳过：%2</translation>
    </message>
    <message>
        <source>XTF文件中没有侧扫数据，无可显示的内容：%1</source>
        <translation>XTF文件中没有侧扫数据，无可显示的内容：%1</translation>
    </message>
</context>
<context>
    <name>FileSave</name>
    <message>
        <source>文件已存在</source>
        <translation>文件已存在</translation>
    </message>
    <message>
        <source>保存数据失败：%1（%2）</source>
        <translation>保存数据失败：%1（%2）</translation>
    </message>
    <message>
        <source>保存数据：</source>
        <translation>保存数据：</translation>
    </message>
    <message>
        <source>保存数据完成</source>
        <translation>保存数据完成</translation>
    </message>
    <message>
        <source>文件未打开</source>
        <translation>文件未打开</translation>
    </message>
    <message>
        <source>磁盘已满，保存数据失败：%1（%2）</source>
        <translation>磁盘已满，保存数据失败：%1（%2）</translation>
    </message>
    <message>
        <source>磁盘写入跟不上，录制正在丢弃数据包（显示不受影响）</source>
        <translation>磁盘写入跟不上，录制正在丢弃数据包（显示不受影响）</translation>
    </message>
</context>
<context>
    <name>FunctionBtn</name>
    <message>
        <source>断开</source>
        <translation>断开</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>启动</translation>
    </message>
    <message>
        <source>已启动</source>
        <translation>已启动</translation>
    </message>
    <message>
        <source>未启动</source>
        <translation>未启动</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>加载</source>
        <translation>加载</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>暂停滚动</source>
        <translation>暂停滚动</translation>
    </message>
    <message>
        <source>继续滚动</source>
        <translation>继续滚动</translation>
    </message>
    <message>
        <source>GPS设置</source>
        <translation>GPS设置</translation>
    </message>
    <message>
        <source>POI设置</source>
        <translation>POI设置</translation>
    </message>
    <message>
        <source>读取POI</source>
        <translation>读取POI</translation>
    </message>
    <message>
        <source>保存POI</source>
        <translation>保存POI</translation>
    </message>
    <message>
        <source>清空POI</source>
        <translation>清空POI</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>是否清空POI 列表？</source>
        <translation>是否清空POI 列表？</translation>
    </message>
    <message>
        <source>添加POI</source>
        <translation>添加POI</translation>
    </message>
    <message>
        <source>移除POI</source>
        <translation>移除POI</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>DB文件 (*.DB)</source>
        <translation>DB文件 (*.DB)</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>DB文件 (*.DB *.xtf *.XTF)</source>
        <translation>DB文件 (*.DB *.xtf *.XTF)</translation>
    </message>
    <message>
        <source>POI文件 (*.POI)</source>
        <translation>POI文件 (*.POI)</translation>
    </message>
    <message>
        <source>POI 列表中已有POI</source>
        <translation>POI 列表中已有POI</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>导出目标报告</source>
        <translation>导出目标报告</translation>
    </message>
    <message>
        <source>KML文件 (*.kml)</source>
        <translation>KML文件 (*.kml)</translation>
    </message>
    <message>
        <source>KMZ文件 (*.kmz)</source>
        <translation>KMZ文件 (*.kmz)</translation>
    </message>
    <message>
        <source>GeoJSON文件 (*.geojson)</source>
        <translation>GeoJSON文件 (*.geojson)</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV文件 (*.csv)</translation>
    </message>
    <message>
        <source>HTML报告 (*.html)</source>
        <translation>HTML报告 (*.html)</translation>
    </message>
    <message>
        <source>PDF报告 (*.pdf)</source>
        <translation>PDF报告 (*.pdf)</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>POI文件已保存：</source>
        <translation>POI文件已保存：</translation>
    </message>
    <message>
        <source>文件已存在，是否替换？</source>
        <translation>文件已存在，是否替换？</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>正在录制：断开连接将结束录制。是否断开？</source>
        <translation>正在录制：断开连接将结束录制。是否断开？</translation>
    </message>
    <message>
        <source>没有GPS定位：录制的数据将没有位置。</source>
        <translation>没有GPS定位：录制的数据将没有位置。</translation>
    </message>
    <message>
        <source>仍然录制</source>
        <translation>仍然录制</translation>
    </message>
    <message>
        <source>POI 列表中有 %1 个POI：加载文件后保留还是清空？</source>
        <translation>POI 列表中有 %1 个POI：加载文件后保留还是清空？</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>结束目标测量</source>
        <translation>结束目标测量</translation>
    </message>
    <message>
        <source>测量目标</source>
        <translation>测量目标</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>加载文件成功：</source>
        <translation>加载文件成功：</translation>
    </message>
    <message>
        <source>已重新连接声纳</source>
        <translation>已重新连接声纳</translation>
    </message>
    <message>
        <source>与声纳的连接中断，正在重新连接（录制继续）</source>
        <translation>与声纳的连接中断，正在重新连接（录制继续）</translation>
    </message>
    <message>
        <source>与声纳的连接中断，正在重新连接</source>
        <translation>与声纳的连接中断，正在重新连接</translation>
    </message>
    <message>
        <source>数据中断 %1 秒后恢复</source>
        <translation>数据中断 %1 秒后恢复</translation>
    </message>
</context>
<context>
    <name>MainWindowFooter</name>
    <message>
        <source>未连接</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>回放中</source>
        <translation>回放中</translation>
    </message>
    <message>
        <source>保存中</source>
        <translation>保存中</translation>
    </message>
    <message>
        <source>未设置该文件状态</source>
        <translation>未设置该文件状态</translation>
    </message>
    <message>
        <source>重新连接中（第 %1 次）</source>
        <translation>重新连接中（第 %1 次）</translation>
    </message>
    <message>
        <source>命令无应答</source>
        <translation>命令无应答</translation>
    </message>
    <message>
        <source>已启动</source>
        <translation>已启动</translation>
    </message>
    <message>
        <source>未启动</source>
        <translation>未启动</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>连接中</source>
        <translation>连接中</translation>
    </message>
</context>
<context>
    <name>MySettingBtnStyle</name>
    <message>
        <source>设置</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>POIImageProvider</name>
    <message>
        <source>已确认为同一目标：%1</source>
        <translation>已确认为同一目标：%1</translation>
    </message>
    <message>
        <source>已拆分为各自的目标：%1</source>
        <translation>已拆分为各自的目标：%1</translation>
    </message>
    <message>
        <source>POI 文件读取不完整：%1；已读取 %2 个点</source>
        <translation>POI 文件读取不完整：%1；已读取 %2 个点</translation>
    </message>
    <message>
        <source>POI 文件保存失败：%1</source>
        <translation>POI 文件保存失败：%1</translation>
    </message>
    <message>
        <source>POI 图片已保存：</source>
        <translation>POI 图片已保存：</translation>
    </message>
    <message>
        <source>POI 图片保存失败：</source>
        <translation>POI 图片保存失败：</translation>
    </message>
    <message>
        <source>目标报告正在导出，请稍候</source>
        <translation>目标报告正在导出，请稍候</translation>
    </message>
    <message>
        <source>目标报告已导出：</source>
        <translation>目标报告已导出：</translation>
    </message>
    <message>
        <source>目标报告导出失败：</source>
        <translation>目标报告导出失败：</translation>
    </message>
</context>
<context>
    <name>ScanDisplayManager</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>从文件读取的poi 不支持定位功能</source>
        <translation>从文件读取的poi 不支持定位功能</translation>
    </message>
</context>
<context>
    <name>SearchDev</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>无网络</source>
        <translation>无网络</translation>
    </message>
    <message>
        <source>连接超时：</source>
        <translation>连接超时：</translation>
    </message>
    <message>
        <source>连接失败：</source>
        <translation>连接失败：</translation>
    </message>
</context>
<context>
    <name>Setting</name>
    <message>
        <source> 高级设置</source>
        <translation> 高级设置</translation>
    </message>
</context>
<context>
    <name>SidescanView</name>
    <message>
        <source>亮度</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>色板</source>
        <translation>色板</translation>
    </message>
    <message>
        <source>斜距校正</source>
        <translation>斜距校正</translation>
    </message>
    <message>
        <source>扫测宽度</source>
        <translation>扫测宽度</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>全屏</translation>
    </message>
</context>
<context>
    <name>WarnMsgDialog</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>FrameReader</name>
    <message>
        <source>the XTF file&apos;s positions are metres on a projected grid (NavUnits 0), not degrees; give their UTM zone (sidescan-cli --utm-zone, e.g. 33N) to place them</source>
        <translation>XTF文件的坐标是投影网格上的米（NavUnits 0），不是经纬度；请给出其UTM带号（sidescan-cli --utm-zone，例如 33N）才能定位</translation>
    </message>
    <message>
        <source>%1: not a DB or XTF file</source>
        <translation>%1：不是DB或XTF文件</translation>
    </message>
    <message>
        <source>%1: cannot be read (%2)</source>
        <translation>%1：无法读取（%2）</translation>
    </message>
    <message>
        <source>%1: not an XTF file this program reads (file header refused)</source>
        <translation>%1：不是本程序能读取的XTF文件（文件头无法识别）</translation>
    </message>
    <message>
        <source>%1: read error (%2)</source>
        <translation>%1：读取错误（%2）</translation>
    </message>
    <message>
        <source>%1: %2 bytes left over at the end</source>
        <translation>%1：文件末尾多出 %2 字节</translation>
    </message>
    <message>
        <source>%1: read error at byte %2</source>
        <translation>%1：第 %2 字节处读取错误</translation>
    </message>
    <message>
        <source>%1: damaged record at byte %2</source>
        <translation>%1：第 %2 字节处的记录已损坏</translation>
    </message>
    <message>
        <source>%1: record at byte %2 cut short</source>
        <translation>%1：第 %2 字节处的记录被截断</translation>
    </message>
    <message>
        <source>%1: record of %2 bytes at byte %3 is too large</source>
        <translation>%1：第 %3 字节处的记录（%2 字节）过大</translation>
    </message>
    <message>
        <source>not a DB or XTF file</source>
        <translation>不是DB或XTF文件</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>无法读取（%1）</translation>
    </message>
    <message>
        <source>not an XTF file this program reads (file header shorter than %1 bytes)</source>
        <translation>不是本程序可读的XTF文件（文件头不足 %1 字节）</translation>
    </message>
    <message>
        <source>not an XTF file this program reads (file header refused)</source>
        <translation>不是本程序可读的XTF文件（文件头无法识别）</translation>
    </message>
    <message>
        <source>%1 damaged record headers skipped, the first at byte %2</source>
        <translation>跳过了 %1 个损坏的记录头，第一个位于第 %2 字节</translation>
    </message>
    <message>
        <source>%1 pings larger than %2 bytes skipped</source>
        <translation>跳过了 %1 个大于 %2 字节的ping</translation>
    </message>
    <message>
        <source>%1 bytes left over at the end</source>
        <translation>文件末尾多余 %1 字节</translation>
    </message>
    <message>
        <source>record at byte %1 cut short (%2 bytes, %3 left)</source>
        <translation>第 %1 字节处的记录不完整（%2 字节，仅剩 %3 字节）</translation>
    </message>
    <message>
        <source>the file ended before byte %1 although it had %2 bytes when opened</source>
        <translation>文件在第 %1 字节前结束，而打开时有 %2 字节</translation>
    </message>
    <message>
        <source>read error at byte %1 (%2)</source>
        <translation>第 %1 字节处读取错误（%2）</translation>
    </message>
    <message>
        <source>cannot seek to byte %1 (%2)</source>
        <translation>无法定位到第 %1 字节（%2）</translation>
    </message>
    <message>
        <source>the file ended at byte %1 although it had %2 bytes when opened</source>
        <translation>文件在第 %1 字节处结束，而打开时有 %2 字节</translation>
    </message>
</context>
<context>
    <name>GeoTiffLine</name>
    <message>
        <source>this build cannot write GeoTIFF files</source>
        <translation>此版本不能写GeoTIFF文件</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>cannot write the georeference of %1</source>
        <translation>无法写入 %1 的地理参考</translation>
    </message>
    <message>
        <source>cannot write %1 (disk full?)</source>
        <translation>无法写入 %1（磁盘已满？）</translation>
    </message>
    <message>
        <source>palette must be 0 to %1</source>
        <translation>调色板必须为0到%1</translation>
    </message>
    <message>
        <source>the resolution must be a positive number of metres</source>
        <translation>分辨率必须是以米为单位的正数</translation>
    </message>
    <message>
        <source>the UTM projection is not available (PROJ refused it)</source>
        <translation>UTM投影不可用（PROJ拒绝）</translation>
    </message>
    <message>
        <source>%1: no sonar frames in the file</source>
        <translation>%1：文件中没有声纳帧</translation>
    </message>
    <message>
        <source>%1: no ping with a position (%2 without position, %3 unusable)</source>
        <translation>%1：没有带位置的ping（%2 个无位置，%3 个不可用）</translation>
    </message>
    <message>
        <source>the image would be %1 x %2 pixels at %3 m; choose a coarser resolution</source>
        <translation>在 %3 米分辨率下图像将为 %1 x %2 像素，请选择更粗的分辨率</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>the output %1 is the input file: choose another name</source>
        <translation>输出文件 %1 就是输入文件：请另选文件名</translation>
    </message>
    <message>
        <source>%1: the file changed while it was read (%2 of %3 pings found again)</source>
        <translation>%1：读取期间文件已改变（%3 个ping中只再次找到 %2 个）</translation>
    </message>
</context>
<context>
    <name>MapView</name>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>测区</source>
        <translation>测区</translation>
    </message>
    <message>
        <source>清除测区</source>
        <translation>清除测区</translation>
    </message>
    <message>
        <source>保存拼图</source>
        <translation>保存拼图</translation>
    </message>
    <message>
        <source>选择测区文件</source>
        <translation>选择测区文件</translation>
    </message>
    <message>
        <source>测区 (*.geojson *.json *.shp *.kml *.gpkg)</source>
        <translation>测区 (*.geojson *.json *.shp *.kml *.gpkg)</translation>
    </message>
    <message>
        <source>无法读取测区文件：</source>
        <translation>无法读取测区文件：</translation>
    </message>
    <message>
        <source>拼图已保存：</source>
        <translation>拼图已保存：</translation>
    </message>
    <message>
        <source>拼图保存失败：</source>
        <translation>拼图保存失败：</translation>
    </message>
    <message>
        <source>覆盖 1×：%1%  2×：%2%  空白：%3</source>
        <translation>覆盖 1×：%1%  2×：%2%  空白：%3</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>清除覆盖</source>
        <translation>清除覆盖</translation>
    </message>
    <message>
        <source>是否清除地图上的覆盖图？</source>
        <translation>是否清除地图上的覆盖图？</translation>
    </message>
    <message>
        <source>清除图像</source>
        <translation>清除图像</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>图像</translation>
    </message>
    <message>
        <source>选择GeoTIFF图像</source>
        <translation>选择GeoTIFF图像</translation>
    </message>
    <message>
        <source>GeoTIFF图像 (*.tif *.tiff *.TIF *.TIFF)</source>
        <translation>GeoTIFF图像 (*.tif *.tiff *.TIF *.TIFF)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>是否清除地图上的航迹？</source>
        <translation>是否清除地图上的航迹？</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>清除</translation>
    </message>
</context>
<context>
    <name>GeoTiffImage</name>
    <message>
        <source>此版本不支持GeoTIFF文件</source>
        <translation>此版本不支持GeoTIFF文件</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>文件不存在：%1</translation>
    </message>
    <message>
        <source>不是可读的TIFF文件：%1</source>
        <translation>不是可读的TIFF文件：%1</translation>
    </message>
    <message>
        <source>TIFF图像尺寸不支持（%1 × %2）</source>
        <translation>TIFF图像尺寸不支持（%1 × %2）</translation>
    </message>
    <message>
        <source>TIFF文件没有地理参考（缺少控制点或像素尺寸），无法放到地图上：%1</source>
        <translation>TIFF文件没有地理参考（缺少控制点或像素尺寸），无法放到地图上：%1</translation>
    </message>
    <message>
        <source>TIFF文件的地理参考无效：%1</source>
        <translation>TIFF文件的地理参考无效：%1</translation>
    </message>
    <message>
        <source>TIFF文件没有地理参考（缺少GeoTIFF键）：%1</source>
        <translation>TIFF文件没有地理参考（缺少GeoTIFF键）：%1</translation>
    </message>
    <message>
        <source>TIFF文件没有坐标系：%1</source>
        <translation>TIFF文件没有坐标系：%1</translation>
    </message>
    <message>
        <source>不支持的坐标系 EPSG:%1（支持WGS84 UTM与经纬度）：%2</source>
        <translation>不支持的坐标系 EPSG:%1（支持WGS84 UTM与经纬度）：%2</translation>
    </message>
    <message>
        <source>TIFF文件的地理参考超出地球范围：%1</source>
        <translation>TIFF文件的地理参考超出地球范围：%1</translation>
    </message>
    <message>
        <source>无法读取TIFF图像数据：%1</source>
        <translation>无法读取TIFF图像数据：%1</translation>
    </message>
</context>
<context>
    <name>ReplayBar</name>
    <message>
        <source>后退一帧</source>
        <translation>后退一帧</translation>
    </message>
    <message>
        <source>暂停回放</source>
        <translation>暂停回放</translation>
    </message>
    <message>
        <source>开始回放</source>
        <translation>开始回放</translation>
    </message>
    <message>
        <source>前进一帧</source>
        <translation>前进一帧</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>最快</translation>
    </message>
    <message>
        <source>回放速度</source>
        <translation>回放速度</translation>
    </message>
    <message>
        <source>第 %1 / %2 帧</source>
        <translation>第 %1 / %2 帧</translation>
    </message>
    <message>
        <source>正在建立索引…</source>
        <translation>正在建立索引…</translation>
    </message>
</context>
<context>
    <name>MyMessageDialog</name>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>WorkingParameters</name>
    <message>
        <source>文件已存在，是否替换？</source>
        <translation>文件已存在，是否替换？</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>关</source>
        <translation>关</translation>
    </message>
    <message>
        <source>开</source>
        <translation>开</translation>
    </message>
    <message>
        <source>动态改善：</source>
        <translation>动态改善：</translation>
    </message>
</context>
<context>
    <name>CppFileConverter</name>
    <message>
        <source>已转换为XTF：</source>
        <translation>已转换为XTF：</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>POIView</name>
    <message>
        <source>目标 %1：%2 次观测（id %3）</source>
        <translation>目标 %1：%2 次观测（id %3）</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>待确认</source>
        <translation>待确认</translation>
    </message>
    <message>
        <source>合并位置：%1, %2  离散：%3 m</source>
        <translation>合并位置：%1, %2  离散：%3 m</translation>
    </message>
    <message>
        <source>合并位置：无位置</source>
        <translation>合并位置：无位置</translation>
    </message>
    <message>
        <source>测线：</source>
        <translation>测线：</translation>
    </message>
    <message>
        <source>确认同一目标</source>
        <translation>确认同一目标</translation>
    </message>
    <message>
        <source>拆分</source>
        <translation>拆分</translation>
    </message>
    <message>
        <source>观测 %1/%2</source>
        <translation>观测 %1/%2</translation>
    </message>
    <message>
        <source>id：%1</source>
        <translation>id：%1</translation>
    </message>
    <message>
        <source>时间：</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>图像：%1 × %2</source>
        <translation>图像：%1 × %2</translation>
    </message>
    <message>
        <source>长 × 宽 × 高：</source>
        <translation>长 × 宽 × 高：</translation>
    </message>
    <message>
        <source>阴影：</source>
        <translation>阴影：</translation>
    </message>
    <message>
        <source>测线：</source>
        <translation>测线：</translation>
    </message>
    <message>
        <source>左舷</source>
        <translation>左舷</translation>
    </message>
    <message>
        <source>右舷</source>
        <translation>右舷</translation>
    </message>
</context>
<context>
    <name>PoiJournal</name>
    <message>
        <source>无法写入POI日志：</source>
        <translation>无法写入POI日志：</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>正在录制：退出将结束录制。是否退出？</source>
        <translation>正在录制：退出将结束录制。是否退出？</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>GpsSetting</name>
    <message>
        <source>上次打开的GPS无法重新打开，请在GPS设置中检查</source>
        <translation>上次打开的GPS无法重新打开，请在GPS设置中检查</translation>
    </message>
</context>
<context>
    <name>NavigationView</name>
    <message>
        <source>高度（海底）：</source>
        <translation>高度（海底）：</translation>
    </message>
</context>
<context>
    <name>NavigationSettingsFile</name>
    <message>
        <source>unknown navigation setting %1</source>
        <translation>未知的导航设置 %1</translation>
    </message>
    <message>
        <source>%1 must be a number from %2 to %3</source>
        <translation>%1 必须是 %2 到 %3 之间的数</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
</context>
<context>
    <name>PoiFile</name>
    <message>
        <source>目标测量记录不完整（位置 %1）</source>
        <translation>目标测量记录不完整（位置 %1）</translation>
    </message>
    <message>
        <source>目标测量记录的大小不一致（位置 %1）</source>
        <translation>目标测量记录的大小不一致（位置 %1）</translation>
    </message>
    <message>
        <source>不是 POI 文件</source>
        <translation>不是 POI 文件</translation>
    </message>
    <message>
        <source>读取失败（位置 %1）</source>
        <translation>读取失败（位置 %1）</translation>
    </message>
    <message>
        <source>点记录不完整（位置 %1）</source>
        <translation>点记录不完整（位置 %1）</translation>
    </message>
    <message>
        <source>点 %1 的缩略图大小不一致</source>
        <translation>点 %1 的缩略图大小不一致</translation>
    </message>
    <message>
        <source>点 %1 的缩略图不完整</source>
        <translation>点 %1 的缩略图不完整</translation>
    </message>
</context>
<context>
    <name>ContactChipFile</name>
    <message>
        <source>%1: no sonar frames in the file</source>
        <translation>%1：文件中没有声纳帧</translation>
    </message>
</context>
</TS>